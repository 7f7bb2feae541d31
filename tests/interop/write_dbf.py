"""Writes a drop table with python3-dbf: three callers, the last deleted."""
import sys

import dbf

table = dbf.Table(sys.argv[1], "USERNAME C(25); LASTDROP N(5,0); DROPCTR C(2)",
                  dbf_type="db3", codepage="cp437")
table.open(dbf.READ_WRITE)
table.append(("PY FIRST", 16500, "03"))
table.append(("PY \u00c4RGER", 12, "10"))
table.append(("PY GONE", 99999, "01"))
dbf.delete(table[2])
table.close()
