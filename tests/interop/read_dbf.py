"""Prints a dBASE table as python3-dbf reads it: one line per record, the
deletion flag (0 or 1) and the field values separated by tabs."""
import sys

import dbf

table = dbf.Table(sys.argv[1], codepage="cp437")
table.open(dbf.READ_ONLY)
print(",".join(f.upper() for f in table.field_names))
for record in table:
    values = ["" if v is None else str(v).rstrip() for v in record]
    print("\t".join(["1" if dbf.is_deleted(record) else "0"] + values))
table.close()
