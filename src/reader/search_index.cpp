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
  int book, personid, writingid, bookseq, linkparid, partext, chapter, verse;
};

Columns columns_of(const xbase::Table& t) {
  auto need = [&](const char* name) {
    int i = t.field_index(name);
    if (i < 0) throw xbase::XbaseError(t.name() + " has no field " + name);
    return i;
  };
  return {need("book"),      need("personid"), need("writingid"), need("bookseq"),
          need("linkparid"), need("partext"),  t.field_index("chapter"), t.field_index("verse")};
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

LinkparCache::~LinkparCache() { settle(); }

LinkparCache& LinkparCache::operator=(LinkparCache&& other) noexcept {
  if (this == &other) return *this;
  settle();
  other.settle();
  threads_ = other.threads_;
  built_ = other.built_;
  stamp_ = other.stamp_;
  table_ = std::move(other.table_);
  rows_ = other.rows_;
  deleted_ = std::move(other.deleted_);
  cats_ = std::move(other.cats_);
  personid_ = std::move(other.personid_);
  writingid_ = std::move(other.writingid_);
  verse_ = std::move(other.verse_);
  order_ = std::move(other.order_);
  slices_ = std::move(other.slices_);
  other.built_ = false;
  other.rows_ = 0;
  return *this;
}

void LinkparCache::settle() const {
  if (pending_.joinable()) pending_.join();
}

std::size_t LinkparCache::rows() const {
  settle();
  return rows_;
}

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
  settle();
  auto held = table_.lock();
  return built_ && held.get() == &linkpar && stamp_ == stamp_of(linkpar);
}

void LinkparCache::invalidate() {
  settle();
  built_ = false;
  table_.reset();
  rows_ = 0;
  deleted_ = {};
  cats_ = {};
  personid_ = {};
  writingid_ = {};
  verse_ = {};
  order_ = {};
  slices_ = {};
}

std::uint64_t LinkparCache::verse_hash(std::string_view book, double chapter, double verse) {
  // FNV-1a over the book's bytes and the two numbers' bits; never 0, which marks "no verse".
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(book.data(), book.size());
  // +0.0 for -0.0, so that equal numbers hash alike.
  chapter += 0.0;
  verse += 0.0;
  mix(&chapter, sizeof chapter);
  mix(&verse, sizeof verse);
  return h == 0 ? 1 : h;
}

std::optional<std::vector<std::size_t>> LinkparCache::verse_candidates(const xbase::Table& linkpar,
                                                                       std::string_view book, double chapter,
                                                                       double verse) const {
  if (!fresh(linkpar) || verse_.size() != rows_) return std::nullopt;
  const std::uint64_t h = verse_hash(book, chapter, verse);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows_; ++i)
    if (verse_[i] == h) out.push_back(i + 1);
  return out;
}

void LinkparCache::build(const std::shared_ptr<xbase::Table>& linkpar) {
  invalidate();
  const Stamp before = stamp_of(*linkpar);
  fill(*linkpar, linkpar->record_count());
  table_ = linkpar;
  stamp_ = before;
  built_ = true;
}

void LinkparCache::build_in_background(const std::shared_ptr<xbase::Table>& linkpar) {
  invalidate();
  if (!linkpar || linkpar->in_memory()) return;
  const Stamp before = stamp_of(*linkpar);
  const std::size_t n = linkpar->record_count();
  const std::filesystem::path file = linkpar->path();
  columns_of(*linkpar);  // a table without the columns fails here, on the caller's thread
  table_ = linkpar;
  pending_ = std::thread([this, before, n, file] {
    try {
      std::shared_ptr<xbase::Table> own = xbase::Table::open(file, xbase::OpenMode::ReadOnly);
      // Rows appended by another program since are not the caller's rows yet.
      if (own->record_count() < n) return;
      fill(*own, n);
      stamp_ = before;
      built_ = true;
    } catch (const std::exception&) {
      built_ = false;  // the next search builds the cache through the caller's handle
    }
  });
}

void LinkparCache::fill(const xbase::Table& t, std::size_t n) {
  const Columns c = columns_of(t);
  rows_ = n;
  deleted_.resize(n);
  cats_.resize(n);
  personid_.resize(n);
  writingid_.resize(n);
  const bool verses = c.chapter >= 0 && c.verse >= 0;
  if (verses) verse_.resize(n);
  std::vector<Key> keys(n);

  const unsigned parts = n < 4096 ? 1u : threads_;
  slices_.resize(parts);
  for (unsigned p = 0; p < parts; ++p) {
    slices_[p].begin = n * p / parts;
    slices_[p].end = n * (p + 1) / parts;
  }
  unsigned char up[256];
  for (int ch = 0; ch < 256; ++ch) up[ch] = static_cast<unsigned char>(xbase::upper_char(static_cast<char>(ch)));

  // Reading a table is free of side effects, so every slice reads its own rows at once.
  auto fill_slice = [&](Slice& s) {
    s.offset.resize(s.end - s.begin + 1);
    // Categories are worked out once per run of equal stored book values (a library has a few
    // hundred values, and a writing's rows lie together).
    std::string last_book;
    std::uint16_t last_cats = 0;
    bool have_last = false;
    for (std::size_t i = s.begin; i < s.end; ++i) {
      const std::size_t r = i + 1;
      deleted_[i] = t.deleted(r) ? 1 : 0;
      std::string book = t.get(r, c.book).text();
      if (verses)
        verse_[i] = xbase::trim_view(book).empty()
                        ? 0
                        : verse_hash(book, t.get(r, c.chapter).number(), t.get(r, c.verse).number());
      if (!have_last || book.compare(last_book) != 0) {  // identical bytes, not a library comparison
        last_cats = book_categories(book);
        last_book = std::move(book);
        have_last = true;
      }
      cats_[i] = last_cats;
      personid_[i] = t.get(r, c.personid).integer();
      writingid_[i] = t.get(r, c.writingid).integer();
      keys[i] = {t.get(r, c.bookseq).number(), t.get(r, c.linkparid).number(), r};
      s.offset[i - s.begin] = s.text.size();
      const std::string text = t.get(r, c.partext).text();
      const std::size_t at = s.text.size();
      s.text.resize(at + text.size());
      // Upper-casing keeps every length, so positions in the cache are positions in the text.
      auto* out = reinterpret_cast<unsigned char*>(s.text.data() + at);
      for (unsigned char ch : text) *out++ = up[ch];
    }
    s.offset[s.end - s.begin] = s.text.size();
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(s.begin), keys.begin() + static_cast<std::ptrdiff_t>(s.end));
  };
  if (parts == 1) {
    fill_slice(slices_[0]);
  } else {
    std::vector<std::thread> pool;
    for (Slice& s : slices_) pool.emplace_back([&fill_slice, &s] { fill_slice(s); });
    for (auto& th : pool) th.join();
  }

  // Merge the sorted slices into the result order.
  order_.resize(n);
  std::vector<std::size_t> head(parts);
  for (unsigned p = 0; p < parts; ++p) head[p] = slices_[p].begin;
  for (std::size_t k = 0; k < n; ++k) {
    int best = -1;
    for (unsigned p = 0; p < parts; ++p) {
      if (head[p] == slices_[p].end) continue;
      if (best < 0 || keys[head[p]] < keys[head[static_cast<unsigned>(best)]]) best = static_cast<int>(p);
    }
    order_[k] = static_cast<std::uint32_t>(keys[head[static_cast<unsigned>(best)]++].recno - 1);
  }
}

std::vector<std::size_t> LinkparCache::search(const std::shared_ptr<xbase::Table>& linkpar, bool hide_deleted,
                                              const ParagraphFilter& filter, const TextQuery& query) {
  if (!fresh(*linkpar)) build(linkpar);  // waits for a background build first
  const Needles nd = needles_of(query);
  const std::string& w1 = nd.primary;
  const std::string& w2 = nd.secondary;
  const bool everything = filter.admits_everything() && !hide_deleted;
  std::vector<std::uint8_t> hit(rows_, 0);
  auto admitted = [&](std::size_t i) {
    return !(hide_deleted && deleted_[i]) && filter.admits(cats_[i], personid_[i], writingid_[i]);
  };

  auto scan = [&](const Slice& s) {
    const char* text = s.text.data();
    const std::uint64_t* off = s.offset.data() - s.begin;  // off[i] for row index i of the slice
    std::size_t r = s.begin;
    while (r < s.end) {
      // A run of consecutive admitted rows is scanned as one stretch of text.
      std::size_t run_end = s.end;
      if (!everything) {
        while (r < s.end && !admitted(r)) ++r;
        if (r >= s.end) break;
        run_end = r + 1;
        while (run_end < s.end && admitted(run_end)) ++run_end;
      }
      std::uint64_t pos = off[r];
      const std::uint64_t stop = off[run_end];
      std::size_t row = r;
      while (pos < stop) {
        const char* f = find_bytes(text + pos, stop - pos, w1.data(), w1.size());
        if (!f) break;
        const auto at = static_cast<std::uint64_t>(f - text);
        while (off[row + 1] <= at) ++row;
        if (at + w1.size() <= off[row + 1]) {
          // Found inside this row's text; the second word must be in the same text.
          if (w2.empty() || contains(std::string_view(text + off[row], off[row + 1] - off[row]), w2)) hit[row] = 1;
          pos = off[row + 1];
          ++row;
        } else {
          pos = at + 1;  // the occurrence runs on into the next row's text: not a match
        }
      }
      r = run_end;
    }
  };
  if (slices_.size() == 1) {
    scan(slices_[0]);
  } else {
    std::vector<std::thread> pool;
    for (const Slice& s : slices_) pool.emplace_back([&scan, &s] { scan(s); });
    for (auto& th : pool) th.join();
  }

  std::vector<std::size_t> out;
  for (std::uint32_t i : order_)
    if (hit[i]) out.push_back(static_cast<std::size_t>(i) + 1);
  return out;
}

}  // namespace tessarine::reader
