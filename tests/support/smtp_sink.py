#!/usr/bin/env python3
"""A loopback SMTP server for tests: prints its port, then stores each message it receives as
<n>.eml with its recipients in <n>.rcpt in the given folder, until its standard input closes."""
import os
import socket
import sys

from aiosmtpd.controller import Controller

out = sys.argv[1]


class Sink:
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(out) if f.endswith('.eml')])
        with open(os.path.join(out, f'{n}.rcpt.tmp'), 'w') as f:
            f.write('\n'.join(envelope.rcpt_tos))
        os.rename(os.path.join(out, f'{n}.rcpt.tmp'), os.path.join(out, f'{n}.rcpt'))
        with open(os.path.join(out, f'{n}.eml.tmp'), 'wb') as f:
            f.write(envelope.original_content)
        os.rename(os.path.join(out, f'{n}.eml.tmp'), os.path.join(out, f'{n}.eml'))
        return '250 OK'


s = socket.socket()
s.bind(('127.0.0.1', 0))
port = s.getsockname()[1]
s.close()
controller = Controller(Sink(), hostname='127.0.0.1', port=port)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
