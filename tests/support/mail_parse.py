#!/usr/bin/env python3
"""Reads a MIME message and prints what a mail client shows of it, as JSON: recipient, decoded
subject, text body and the attachments (name, size). With a second argument the attachments are
saved into that folder."""
import json
import os
import sys
from email import policy
from email.parser import BytesParser


def main():
    with open(sys.argv[1], 'rb') as f:
        raw = f.read()
    msg = BytesParser(policy=policy.default).parsebytes(raw)
    out_dir = sys.argv[2] if len(sys.argv) > 2 else None
    body = msg.get_body(preferencelist=('plain',))
    attachments = []
    for part in msg.iter_attachments():
        data = part.get_payload(decode=True)
        name = part.get_filename()
        attachments.append({'name': name, 'type': part.get_content_type(), 'size': len(data)})
        if out_dir:
            with open(os.path.join(out_dir, os.path.basename(name)), 'wb') as f:
                f.write(data)
    long_lines = [l for l in raw.split(b'\r\n') if len(l) > 998]
    bare_lf = raw.replace(b'\r\n', b'').count(b'\n')
    print(json.dumps({
        'to': str(msg['To']),
        'subject': str(msg['Subject']),
        'body': body.get_content() if body else None,
        'attachments': attachments,
        'defects': [str(d) for d in msg.defects],
        'long_lines': len(long_lines),
        'bare_lf': bare_lf,
    }, ensure_ascii=False))


main()
