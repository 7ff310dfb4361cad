// Tables written by an independent DBF implementation (Debian's python3-dbf) are read by the
// engine, and tables the engine writes are read by it; both readings must agree field by field.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "xbase/table.h"

using namespace tessarine;
using namespace tessarine::xbase;

namespace {

// Debian's own interpreter: the module is installed for it, and another python3 may come first on PATH.
constexpr const char* kPython = "/usr/bin/python3";

// The other side of the comparison, called with "write" and a folder or with "dump" and a table.
// Rows are picked by field name, so one set of values serves three field lists of different
// length. After the append, the third row is deleted and the first row's memo is replaced by a
// longer one. canon has to stay in step with the C++ dump below: text as cp1252 bytes in hex,
// numbers with four decimals, an empty date as nothing.
const char* kScript = R"PY(
import sys, datetime, dbf

def write(folder):
    specs = {
        'vfp': 'name C(12); amount N(8,2); ratio F(10,3); ok L; born D; text M; cnt I; stamp T; price Y; dbl B; pic G',
        'db3': 'name C(12); amount N(8,2); ok L; born D; text M',
        'fp':  'name C(12); amount N(8,2); ratio F(10,3); ok L; born D; text M; pic G',
    }
    for kind, spec in specs.items():
        t = dbf.Table(folder + '/py' + kind + '.dbf', spec, dbf_type=kind, codepage='cp1252')
        t.open(dbf.READ_WRITE)
        names = t.field_names
        rows = [
            {'name': 'Genesis', 'amount': 12.5, 'ratio': 0.125, 'ok': True, 'born': datetime.date(2024, 2, 29),
             'text': 'In the beginning\r\nGod created', 'cnt': 42, 'stamp': datetime.datetime(2000, 1, 1, 13, 45, 30),
             'price': 19.5, 'dbl': 2.25, 'pic': b'\x89PNG\x00\x01'},
            {'name': 'caf\xe9 \u201cq\u201d', 'amount': -3, 'ratio': 1e3, 'ok': False, 'born': None,
             'text': '', 'cnt': -7, 'stamp': None, 'price': 0, 'dbl': -1.5, 'pic': b''},
            {'name': 'deleted', 'amount': 1, 'ratio': 2, 'ok': True, 'born': datetime.date(1999, 12, 31),
             'text': 'x' * 700, 'cnt': 1, 'stamp': datetime.datetime(1970, 6, 1), 'price': 1, 'dbl': 0, 'pic': b'\xff'},
        ]
        for r in rows:
            t.append(tuple(r[n] for n in names))
        with t[2] as rec:
            dbf.delete(rec)
        with t[0] as rec:
            rec.text = 'a changed memo, longer than the first one was'
        t.close()

def canon(v, ftype, width):
    c = chr(ftype)
    if c in 'CM':
        return (v or '').encode('cp1252').hex()
    if c in 'GP' or (c == 'B' and width != 8):
        return bytes(v or b'').hex()
    if c in 'NFIYB':
        return '%.4f' % float(v or 0)
    if c == 'L':
        return 'T' if v is True else 'F'
    if c == 'D':
        return v.strftime('%Y%m%d') if v else ''
    if c == 'T':
        return v.strftime('%Y-%m-%d %H:%M:%S') if v else ''
    return repr(v)

def dump(path):
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    print(' '.join(n.upper() for n in t.field_names))
    for rec in t:
        parts = ['*' if dbf.is_deleted(rec) else ' ']
        for n in t.field_names:
            fi = t.field_info(n)
            parts.append(canon(rec[n], fi[0], fi[1]))
        print('|'.join(parts))
    t.close()

if sys.argv[1] == 'write':
    write(sys.argv[2])
else:
    dump(sys.argv[2])
)PY";

// Gives lower-case hex like Python's bytes.hex(), so line breaks, zero bytes and code page
// characters in a value cannot break up the dump's lines: the byte 0xE9 becomes "e9".
std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned because a plain char can be negative from 0x80 up, and the shift
  // would then index before the digits.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A day number of zero counts as no date-time and gives empty text, as canon does for None.
std::string civil(const DateTime& dt) {
  if (dt.julian_day == 0) return "";
  // Julian day number to the Gregorian calendar.
  long a = dt.julian_day + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
  // Years are counted from March here, which puts the leap day last. For day 2451545, a is
  // 2483589, b 67, c 36465, d 99, e 306 and m 10.
  long d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  // Since m counts months from March, 10 and 11 are January and February of the following year,
  // and m / 10 adds that year. The values above give day 1, month 10 + 3 - 12 = 1 and year 6700 +
  // 99 - 4800 + 1 = 2000.
  const long day = e - (153 * m + 2) / 5 + 1, month = m + 3 - 12 * (m / 10), year = 100 * b + d - 4800 + m / 10;
  // Milliseconds since midnight: 49530000 gives 49530 seconds, printed as 13:45:30.
  const long secs = dt.millis / 1000;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", year, month, day, secs / 3600,
                secs / 60 % 60, secs % 60);
  return buf;
}

// The same canonical reading as the script's, from our engine.
std::string dump(const Table& t) {
  std::string out;
  // The script upper-cases its field names and this line does not, so the first lines agree only
  // when the engine's names are in upper case.
  for (std::size_t i = 0; i < t.fields().size(); ++i) out += (i ? " " : "") + t.fields()[i].name;
  out += "\n";
  // Record numbers start at 1. Deleted records are dumped too, with a star in front, so the
  // deletion marks are compared along with the values.
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    out += t.deleted(r) ? "*" : " ";
    for (std::size_t i = 0; i < t.fields().size(); ++i) {
      const FieldDef& f = t.fields()[i];
      const Value v = t.get(r, static_cast<int>(i));
      out += "|";
      switch (f.type) {
        case FieldType::Character: case FieldType::Memo: case FieldType::General: out += hex(v.text()); break;
        case FieldType::Blob:
          // Type B has two readings, told apart by width as in canon: a number when it is 8 wide,
          // otherwise bytes compared in hex.
          if (f.width == 8) {
            char b[64];
            std::snprintf(b, sizeof b, "%.4f", v.number());
            out += b;
          } else {
            out += hex(v.text());
          }
          break;
        case FieldType::Logical: out += v.logical() ? "T" : "F"; break;
        case FieldType::Date: out += v.date().empty() ? "" : v.date().to_dbf(); break;
        // std::get throws if the value holds another type, so an empty field must still arrive as
        // a DateTime, with day zero.
        case FieldType::DateTime: out += civil(std::get<DateTime>(v.storage())); break;
        // The remaining numeric types are compared at four decimals, so 12.5 and 12.50 in a file
        // both read as 12.5000.
        default: {
          char b[64];
          std::snprintf(b, sizeof b, "%.4f", v.number());
          out += b;
        }
      }
    }
    out += "\n";
  }
  return out;
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose returns a wait status, not the bare exit code: a script that exits with 1 shows as 256
  // on Linux.
  const int status = ::pclose(p);
  // The prefix makes a comparison with a good dump fail, and the output kept behind it shows the
  // Python traceback, since the commands send stderr to stdout.
  if (status != 0) out = "FAILED (" + std::to_string(status) + "): " + out;
  return out;
}

struct Interop : ::testing::Test {
  support::TempLibrary lib;
  std::string script;
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need no check of their
    // own for the module.
    if (std::system((std::string(kPython) + " -c 'import dbf' >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << kPython << " has no dbf module (python3-dbf)";
    script = lib.file("dbfcheck.py", kScript).string();
  }
  std::string python_dump(const std::filesystem::path& table) {
    return run(std::string(kPython) + " '" + script + "' dump '" + table.string() + "' 2>&1");
  }
};

}  // namespace

TEST_F(Interop, TablesTheyWriteReadTheSameHere) {
  // The script prints nothing when it writes, so output of any kind, warnings included, stops the
  // test before a table is opened.
  ASSERT_EQ(run(std::string(kPython) + " '" + script + "' write '" + lib.folder().string() + "' 2>&1"), "");
  for (const char* name : {"pyvfp.dbf", "pydb3.dbf", "pyfp.dbf"}) {
    auto t = Table::open(lib.path(name));
    const std::string ours = dump(*t);
    EXPECT_EQ(ours, python_dump(lib.path(name))) << name;
    // Record 3 here is t[2] in the script, which counts from zero.
    EXPECT_TRUE(t->deleted(3)) << name;
    EXPECT_EQ(t->get(1, "text").text(), "a changed memo, longer than the first one was") << name;
    EXPECT_EQ(t->get(3, "text").text(), std::string(700, 'x')) << name;
    // Memos we write into their files (.fpt or .dbt) read the same there.
    t->put(2, "text", "written here");
    // Only the first three fields get a value. The 6 lands in ratio for vfp and fp, but in ok for
    // db3, which has no ratio.
    t->append_rows({{"appended", 5, 6}});
    EXPECT_EQ(dump(*t), python_dump(lib.path(name))) << name;
  }
  // The tables are opened afresh, so these checks also show that our put and append left the
  // version byte of each format alone.
  EXPECT_EQ(Table::open(lib.path("pyvfp.dbf"))->version(), 0x30);
  EXPECT_EQ(Table::open(lib.path("pydb3.dbf"))->version(), 0x83);
  EXPECT_EQ(Table::open(lib.path("pyfp.dbf"))->version(), 0xF5);
}

TEST_F(Interop, TablesWeWriteReadTheSameThere) {
  // The same kinds of values as in the script's rows, now written by the engine. The picture is
  // built with an explicit length of 5, since a plain literal would end at its zero byte.
  auto memo = Table::open(lib.table(
      "ours", {{"name", 'C', 12}, {"amount", 'N', 8, 2}, {"ratio", 'F', 10, 3}, {"ok", 'L'}, {"born", 'D'},
               {"text", 'M'}, {"cnt", 'I'}, {"pic", 'G'}, {"stamp", 'T'}, {"price", 'Y'}},
      {{"Genesis", 12.5, 0.125, true, Date{2024, 2, 29}, "first", 42, std::string("\x89PNG\0", 5),
        DateTime{2451545, 49530000}, 19.5},
       {"caf\xE9 \x93q\x94", -3, 1000, false, Date{}, "", -7, "", DateTime{}, 0},
       {"deleted", 1, 2, true, Date{1999, 12, 31}, std::string(700, 'x'), 1, "\xFF", DateTime{2440739, 0}, 1}},
      {3}));
  // Replaces the short memo "first" with a longer one, so the other reader has to follow a memo
  // rewritten after the table was made.
  memo->put(1, "text", "a changed memo, longer than the first one was");
  auto plain = Table::open(lib.table("plain", {{"name", 'C', 12}, {"amount", 'N', 8, 2}, {"ok", 'L'}, {"born", 'D'}},
                                     {{"Exodus", 1.25, true, Date{2001, 1, 2}}, {"gone", 0, false, Date{}}}, {2}));
  // The second table has no memo field, so the reading is also compared for a table that needs no
  // memo file.
  for (auto* t : {memo.get(), plain.get()}) EXPECT_EQ(dump(*t), python_dump(t->path())) << t->name();
}
