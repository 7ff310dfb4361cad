"""Reads the tables of a built library with python3-dbf, an implementation independent of ours,
and checks values that only a correct reading of the memo files and the code page gives.
The reader is slow, so the large tables are read at both ends rather than whole."""
import glob
import os
import sys

import dbf

home = sys.argv[1]
tables = sorted(glob.glob(os.path.join(home, '*.dbf')))
assert len(tables) > 50, 'too few tables in %s' % home


def records(t):
    n = len(t)
    if n <= 3000:
        return list(range(n))
    return list(range(1000)) + list(range(n - 1000, n))


for path in tables:
    t = dbf.Table(path, codepage='cp1252')
    t.open(dbf.READ_ONLY)
    for i in records(t):
        for value in t[i]:
            pass  # every value, memo and picture fields included, must decode
    t.close()

linkpar = dbf.Table(os.path.join(home, 'linkpar.dbf'), codepage='cp1252')
linkpar.open(dbf.READ_ONLY)
first = next(linkpar[i] for i in range(len(linkpar)) if linkpar[i].writingid == 811)
assert first.book.strip() == 'Genesis' and first.chapter == 1 and first.verse == 1
assert first.partext.startswith('In the beginning God created'), first.partext
last = linkpar[len(linkpar) - 1]
assert last.writingid == 814 and last.book.strip() == 'Revelation', (last.writingid, last.book)
linkpar.close()

images = dbf.Table(os.path.join(home, 'images.dbf'))
images.open(dbf.READ_ONLY)
assert all(bytes(r.bimage[:6]) == b'GIF89a' for r in images), 'a picture is not a GIF'
images.close()

prefs = dbf.Table(os.path.join(home, 'prefs.dbf'))
prefs.open(dbf.READ_ONLY)
assert len(prefs) == 1 and prefs[0].prefkey == 1 and prefs[0].newtab is False
prefs.close()
print('python3-dbf read %d tables' % len(tables))
