#include "reader/search_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSARINE_X86 1
#endif

#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::reader {
namespace {

struct Columns {
  int book, personid, writingid, bookseq, linkparid, partext;
};

Columns columns_of(const xbase::Table& t) {
  auto need = [&](const char* name) {
    int i = t.field_index(name);
    if (i < 0) throw xbase::XbaseError(t.name() + " has no field " + name);
    return i;
  };
  return {need("book"), need("personid"), need("writingid"), need("bookseq"), need("linkparid"), need("partext")};
}

struct Needles {
  std::string primary, secondary;  // both upper-cased; secondary empty when there is none
};

Needles needles_of(const TextQuery& q) {
  std::string a = xbase::upper(q.word1), b = xbase::upper(q.word2);
  if (q.after_blank) {
    a.insert(a.begin(), ' ');
    if (!b.empty()) b.insert(b.begin(), ' ');
  }
  // Both words must be present, so the longer (usually the rarer) one leads the scan.
  if (b.size() > a.size()) std::swap(a, b);
  return {a, b};
}

// ---- substring search over bytes (never stops at a NUL) ----

const char* find_scalar(const char* s, std::size_t n, const char* w, std::size_t k) {
  if (k == 0) return s;
  if (n < k) return nullptr;
  const char* end = s + n - k + 1;
  for (const char* p = s; p < end;) {
    p = static_cast<const char*>(std::memchr(p, w[0], static_cast<std::size_t>(end - p)));
    if (!p) return nullptr;
    if (std::memcmp(p + 1, w + 1, k - 1) == 0) return p;
    ++p;
  }
  return nullptr;
}

#ifdef TESSARINE_X86
// Compares the needle's first and last bytes at 32 positions at once and checks the rest only
// where both agree.
__attribute__((target("avx2"))) const char* find_avx2(const char* s, std::size_t n, const char* w, std::size_t k) {
  if (k < 2 || n < k) return find_scalar(s, n, w, k);
  const __m256i first = _mm256_set1_epi8(w[0]);
  const __m256i last = _mm256_set1_epi8(w[k - 1]);
  std::size_t i = 0;
  for (; i + k - 1 + 32 <= n; i += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k - 1));
    auto mask = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    while (mask) {
      unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (k <= 2 || std::memcmp(s + i + bit + 1, w + 1, k - 2) == 0) return s + i + bit;
      mask &= mask - 1;
    }
  }
  const char* rest = find_scalar(s + i, n - i, w, k);
  return rest;
}

const char* find_sse2(const char* s, std::size_t n, const char* w, std::size_t k) {
  if (k < 2 || n < k) return find_scalar(s, n, w, k);
  const __m128i first = _mm_set1_epi8(w[0]);
  const __m128i last = _mm_set1_epi8(w[k - 1]);
  std::size_t i = 0;
  for (; i + k - 1 + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask) {
      unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (k <= 2 || std::memcmp(s + i + bit + 1, w + 1, k - 2) == 0) return s + i + bit;
      mask &= mask - 1;
    }
  }
  return find_scalar(s + i, n - i, w, k);
}
#endif

using FindFn = const char* (*)(const char*, std::size_t, const char*, std::size_t);

FindFn pick_find() {
#ifdef TESSARINE_X86
  if (__builtin_cpu_supports("avx2")) return find_avx2;
  return find_sse2;
#else
  return find_scalar;
#endif
}

const FindFn find_bytes = pick_find();

bool contains(std::string_view hay, const std::string& needle) {
  return find_bytes(hay.data(), hay.size(), needle.data(), needle.size()) != nullptr;
}

struct Key {
  double bookseq;
  double linkparid;
  std::size_t recno;
  bool operator<(const Key& o) const {
    return std::tie(bookseq, linkparid, recno) < std::tie(o.bookseq, o.linkparid, o.recno);
  }
};

unsigned thread_count(unsigned wanted) {
  if (wanted) return wanted;
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// Runs body(begin, end) over [0, n) split into `parts` slices, one thread each.
template <class Body>
void parallel_for(std::size_t n, unsigned parts, Body body) {
  if (parts <= 1 || n < 4096) {
    body(std::size_t{0}, n);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(parts);
  for (unsigned p = 0; p < parts; ++p) {
    std::size_t b = n * p / parts, e = n * (p + 1) / parts;
    pool.emplace_back([=] { body(b, e); });
  }
  for (auto& t : pool) t.join();
}

}  // namespace

std::vector<std::size_t> plain_search(const xbase::Table& linkpar, bool hide_deleted, const ParagraphFilter& filter,
                                      const TextQuery& query) {
  const Columns c = columns_of(linkpar);
  std::string w1 = xbase::upper(query.word1), w2 = xbase::upper(query.word2);
  if (query.after_blank) {
    w1 = " " + w1;
    if (!w2.empty()) w2 = " " + w2;
  }
  std::vector<Key> found;
  const std::size_t n = linkpar.record_count();
  for (std::size_t r = 1; r <= n; ++r) {
    if (hide_deleted && linkpar.deleted(r)) continue;
    std::uint16_t cats = book_categories(linkpar.get(r, c.book).text());
    if (!filter.admits(cats, linkpar.get(r, c.personid).integer(), linkpar.get(r, c.writingid).integer()))
      continue;
    std::string text = xbase::upper(linkpar.get(r, c.partext).text());
    if (text.find(w1) == std::string::npos) continue;
    if (!w2.empty() && text.find(w2) == std::string::npos) continue;
    found.push_back({linkpar.get(r, c.bookseq).number(), linkpar.get(r, c.linkparid).number(), r});
  }
  std::sort(found.begin(), found.end());
  std::vector<std::size_t> out;
  out.reserve(found.size());
  for (const Key& k : found) out.push_back(k.recno);
  return out;
}

LinkparCache::LinkparCache(unsigned threads) : threads_(thread_count(threads)) {}

LinkparCache::Stamp LinkparCache::stamp_of(const xbase::Table& t) {
  Stamp s;
  s.table = &t;
  s.generation = t.generation();
  s.records = t.record_count();
  if (!t.in_memory()) {
    // The files are checked too, so that a write by another handle on the same files is seen.
    auto stamp_file = [](const std::filesystem::path& p) {
      FileStamp f;
      std::error_code ec;
      f.size = std::filesystem::file_size(p, ec);
      if (ec) f.size = 0;
      f.time = std::filesystem::last_write_time(p, ec);
      return f;
    };
    std::filesystem::path dbf = t.path();
    s.dbf = stamp_file(dbf);
    std::filesystem::path memo = dbf;
    memo.replace_extension(".fpt");
    memo = xbase::find_file(memo.parent_path(), memo.filename().string());
    s.memo = stamp_file(memo);
  }
  return s;
}

bool LinkparCache::fresh(const xbase::Table& linkpar) const {
  auto held = table_.lock();
  return built_ && held.get() == &linkpar && stamp_ == stamp_of(linkpar);
}

void LinkparCache::invalidate() {
  built_ = false;
  table_.reset();
  rows_ = 0;
  deleted_ = {};
  cats_ = {};
  personid_ = {};
  writingid_ = {};
  order_ = {};
  offset_ = {};
  text_ = {};
}

void LinkparCache::build(const std::shared_ptr<xbase::Table>& linkpar) {
  invalidate();
  const xbase::Table& t = *linkpar;
  const Columns c = columns_of(t);
  const Stamp before = stamp_of(t);
  const std::size_t n = t.record_count();
  rows_ = n;
  deleted_.resize(n);
  cats_.resize(n);
  personid_.resize(n);
  writingid_.resize(n);
  offset_.resize(n + 1);
  std::vector<Key> keys(n);
  // Categories are worked out once per distinct stored book value (a library has a few hundred);
  // rows of one book mostly lie together, so remembering the last value is enough.
  std::string last_book;
  std::uint16_t last_cats = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = i + 1;
    deleted_[i] = t.deleted(r) ? 1 : 0;
    std::string book = t.get(r, c.book).text();
    if (!have_last || book.compare(last_book) != 0) {  // identical bytes, not a library comparison
      last_cats = book_categories(book);
      last_book = std::move(book);
      have_last = true;
    }
    cats_[i] = last_cats;
    personid_[i] = t.get(r, c.personid).integer();
    writingid_[i] = t.get(r, c.writingid).integer();
    keys[i] = {t.get(r, c.bookseq).number(), t.get(r, c.linkparid).number(), r};
    offset_[i] = text_.size();
    text_ += t.get(r, c.partext).text();
  }
  offset_[n] = text_.size();
  // Upper-casing keeps every length, so the offsets stay valid.
  unsigned char up[256];
  for (int ch = 0; ch < 256; ++ch)
    up[ch] = static_cast<unsigned char>(xbase::upper_char(static_cast<char>(ch)));
  parallel_for(text_.size(), threads_, [&](std::size_t b, std::size_t e) {
    auto* p = reinterpret_cast<unsigned char*>(text_.data());
    for (std::size_t i = b; i < e; ++i) p[i] = up[p[i]];
  });
  std::sort(keys.begin(), keys.end());
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(keys[i].recno - 1);
  table_ = linkpar;
  stamp_ = before;
  built_ = true;
}

std::vector<std::size_t> LinkparCache::search(const std::shared_ptr<xbase::Table>& linkpar, bool hide_deleted,
                                              const ParagraphFilter& filter, const TextQuery& query) {
  if (!fresh(*linkpar)) build(linkpar);
  const Needles nd = needles_of(query);
  const std::string& w1 = nd.primary;
  const std::string& w2 = nd.secondary;
  const bool everything = filter.admits_everything() && !hide_deleted;
  std::vector<std::uint8_t> hit(rows_, 0);
  const char* text = text_.data();

  parallel_for(rows_, threads_, [&](std::size_t b, std::size_t e) {
    std::size_t r = b;
    while (r < e) {
      // A run of consecutive admitted rows is scanned as one stretch of text.
      if (!everything) {
        while (r < e && ((hide_deleted && deleted_[r]) || !filter.admits(cats_[r], personid_[r], writingid_[r]))) ++r;
        if (r >= e) break;
      }
      std::size_t run_end = r + 1;
      if (everything) {
        run_end = e;
      } else {
        while (run_end < e && !(hide_deleted && deleted_[run_end]) &&
               filter.admits(cats_[run_end], personid_[run_end], writingid_[run_end]))
          ++run_end;
      }
      std::uint64_t pos = offset_[r];
      const std::uint64_t stop = offset_[run_end];
      std::size_t row = r;
      while (pos < stop) {
        const char* f = find_bytes(text + pos, stop - pos, w1.data(), w1.size());
        if (!f) break;
        const auto at = static_cast<std::uint64_t>(f - text);
        while (offset_[row + 1] <= at) ++row;
        if (at + w1.size() <= offset_[row + 1]) {
          // Found inside this row's text; the second word must be in the same text.
          if (w2.empty() ||
              contains(std::string_view(text + offset_[row], offset_[row + 1] - offset_[row]), w2))
            hit[row] = 1;
          pos = offset_[row + 1];
          ++row;
        } else {
          pos = at + 1;  // the occurrence runs on into the next row's text: not a match
        }
      }
      r = run_end;
    }
  });

  std::vector<std::size_t> out;
  for (std::uint32_t i : order_)
    if (hit[i]) out.push_back(static_cast<std::size_t>(i) + 1);
  return out;
}

}  // namespace tessarine::reader
