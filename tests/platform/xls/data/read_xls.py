"""Reads a spreadsheet file with xlrd and prints what it found as JSON.

  read_xls.py book FILE          sheets, BIFF version, code page and every cell that is not empty
                                 (row, column, type, value)
  read_xls.py stream FILE NAME   length and MD5 of one stream of the compound file
"""
import hashlib
import json
import sys

import xlrd
import xlrd.compdoc


def book(path):
    wb = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in wb.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY:
                    cells.append([r, c, sheet.cell_type(r, c), sheet.cell_value(r, c)])
        sheets.append({"name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols, "cells": cells})
    return {"biff": wb.biff_version, "codepage": wb.codepage, "sheets": sheets}


def stream(path, name):
    with open(path, "rb") as f:
        doc = xlrd.compdoc.CompDoc(f.read(), logfile=sys.stderr)
    data = doc.get_named_stream(name)
    if data is None:
        return {"found": False}
    return {"found": True, "size": len(data), "md5": hashlib.md5(data).hexdigest()}


if __name__ == "__main__":
    if sys.argv[1] == "book":
        result = book(sys.argv[2])
    else:
        result = stream(sys.argv[2], sys.argv[3])
    json.dump(result, sys.stdout)
