#include "reader/search_index.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <chrono>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSARINE_X86 1
#endif

#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::reader {
namespace {

using Columns = detail::LinkparFields;

Columns columns_of(const xbase::Table& t) {
  auto need = [&](const char* name) {
    int i = t.field_index(name);
    if (i < 0) throw xbase::XbaseError(t.name() + " has no field " + name);
    return i;
  };
  return {need("book"),      need("personid"), need("writingid"), need("bookseq"),
          need("linkparid"), need("partext"),  t.field_index("chapter"), t.field_index("verse")};
}

// The search's fold (Windows-1252 upper case, curly quotes as straight ones), for comparing
// text as stored with folded words.
struct UpperTable {
  unsigned char up[256];
  UpperTable() {
    for (int ch = 0; ch < 256; ++ch) up[ch] = static_cast<unsigned char>(xbase::fold_char(static_cast<char>(ch)));
  }
};
const UpperTable kUpper;

// A word folded, with the bytes that fold to its first and its last byte (a letter and its small
// form, or a byte alone), so that a scan can pick out where it may begin in text as stored. An
// apostrophe or quotation mark has three forms: a word that begins or ends with one is scanned
// by the plain loop.
struct Needle {
  std::string up;
  unsigned char first[2] = {0, 0}, last[2] = {0, 0};
  bool pairs = true;  // false: some byte has more than two forms, and only the plain scan is used

  Needle() = default;
  explicit Needle(std::string upper) : up(std::move(upper)) {
    if (up.empty()) return;
    pairs = forms(static_cast<unsigned char>(up.front()), first) && forms(static_cast<unsigned char>(up.back()), last);
  }
  bool empty() const { return up.empty(); }
  std::size_t size() const { return up.size(); }

 private:
  static bool forms(unsigned char u, unsigned char out[2]) {
    int n = 0;
    for (int ch = 0; ch < 256; ++ch) {
      if (kUpper.up[ch] != u) continue;
      if (n == 2) return false;
      out[n++] = static_cast<unsigned char>(ch);
    }
    if (n == 0) out[n++] = u;  // a byte that no byte upper-cases to matches nothing; keep it harmless
    if (n == 1) out[1] = out[0];
    return true;
  }
};

struct Needles {
  Needle primary, secondary;  // secondary empty when there is none
};

Needles needles_of(const TextQuery& q) {
  std::string a = xbase::fold(q.word1), b = xbase::fold(q.word2);
  if (q.after_blank) {
    a.insert(a.begin(), ' ');
    if (!b.empty()) b.insert(b.begin(), ' ');
  }
  // Both words must be present, so the longer (usually the rarer) one leads the scan.
  if (b.size() > a.size()) std::swap(a, b);
  return {Needle(std::move(a)), Needle(std::move(b))};
}

// ---- finding an upper-cased word in text as stored (never stops at a NUL) ----

bool same_upper(const char* text, const char* word, std::size_t k) {
  for (std::size_t j = 0; j < k; ++j)
    if (kUpper.up[static_cast<unsigned char>(text[j])] != static_cast<unsigned char>(word[j])) return false;
  return true;
}

const char* find_scalar(const char* s, std::size_t n, const Needle& w) {
  const std::size_t k = w.size();
  if (k == 0) return s;
  if (n < k) return nullptr;
  const auto w0 = static_cast<unsigned char>(w.up[0]);
  for (const char* p = s, *end = s + n - k + 1; p < end; ++p)
    if (kUpper.up[static_cast<unsigned char>(*p)] == w0 && same_upper(p + 1, w.up.data() + 1, k - 1)) return p;
  return nullptr;
}

#ifdef TESSARINE_X86
// The places i..i+31 where the first and the last byte both fit, one byte of the mask each.
__attribute__((target("avx2"), always_inline)) inline __m256i fits_avx2(const char* s, std::size_t i, std::size_t k,
                                                                         const __m256i f[2], const __m256i l[2]) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k - 1));
  return _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, f[0]), _mm256_cmpeq_epi8(a, f[1])),
                          _mm256_or_si256(_mm256_cmpeq_epi8(b, l[0]), _mm256_cmpeq_epi8(b, l[1])));
}

// The first of the places in `mask` (bit j: place i + j) where the whole word is.
inline const char* first_of(const char* s, std::size_t i, std::uint64_t mask, const Needle& w) {
  const std::size_t k = w.size();
  for (; mask; mask &= mask - 1) {
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
    if (k <= 2 || same_upper(s + i + bit + 1, w.up.data() + 1, k - 2)) return s + i + bit;
  }
  return nullptr;
}

// Picks out the places where the first and the last byte both fit, 64 at once, and compares the
// rest only there. `readable` (at least n) is how far from s the bytes may be read: the last
// places of the text are then looked at in one more block instead of byte by byte.
__attribute__((target("avx2"))) const char* find_avx2(const char* s, std::size_t n, const Needle& w,
                                                      std::size_t readable) {
  const std::size_t k = w.size();
  if (k == 0 || n < k || !w.pairs) return find_scalar(s, n, w);
  const __m256i f[2] = {_mm256_set1_epi8(static_cast<char>(w.first[0])), _mm256_set1_epi8(static_cast<char>(w.first[1]))};
  const __m256i l[2] = {_mm256_set1_epi8(static_cast<char>(w.last[0])), _mm256_set1_epi8(static_cast<char>(w.last[1]))};
  std::size_t i = 0;
  for (; i + k - 1 + 64 <= n; i += 64) {
    const __m256i lo = fits_avx2(s, i, k, f, l), hi = fits_avx2(s, i + 32, k, f, l);
    const __m256i any = _mm256_or_si256(lo, hi);
    if (_mm256_testz_si256(any, any)) continue;
    const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
                               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))} << 32;
    if (const char* found = first_of(s, i, mask, w)) return found;
  }
  for (; i + k - 1 + 32 <= n; i += 32)
    if (const char* found = first_of(s, i, static_cast<std::uint32_t>(_mm256_movemask_epi8(fits_avx2(s, i, k, f, l))), w))
      return found;
  if (i + k <= n && i + k - 1 + 32 <= readable) {
    // Fewer than 32 places are left: one block, its places past the text's end masked off.
    const std::size_t places = n - k + 1 - i;
    const std::uint64_t mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(fits_avx2(s, i, k, f, l))) & ((std::uint64_t{1} << places) - 1);
    return first_of(s, i, mask, w);
  }
  return find_scalar(s + i, n - i, w);
}

const char* find_sse2(const char* s, std::size_t n, const Needle& w, std::size_t) {
  const std::size_t k = w.size();
  if (k == 0 || n < k || !w.pairs) return find_scalar(s, n, w);
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(w.first[0])), f1 = _mm_set1_epi8(static_cast<char>(w.first[1]));
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(w.last[0])), l1 = _mm_set1_epi8(static_cast<char>(w.last[1]));
  std::size_t i = 0;
  for (; i + k - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
    const __m128i fa = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
    const __m128i lb = _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(fa, lb)));
    while (mask) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (k <= 2 || same_upper(s + i + bit + 1, w.up.data() + 1, k - 2)) return s + i + bit;
      mask &= mask - 1;
    }
  }
  return find_scalar(s + i, n - i, w);
}
#endif

[[maybe_unused]] const char* find_plain(const char* s, std::size_t n, const Needle& w, std::size_t) { return find_scalar(s, n, w); }

// Finds the word in s[0, n); bytes up to s[readable) (readable >= n) may be read on the way.
using FindFn = const char* (*)(const char* s, std::size_t n, const Needle& w, std::size_t readable);

// The most bytes between two texts that a scan runs through rather than starting afresh (memo
// headers and block padding are a few dozen; a row written again has its text at the end).
constexpr std::uint64_t kMostBetweenTexts = 64 * 1024;

FindFn pick_find() {
#ifdef TESSARINE_X86
  if (__builtin_cpu_supports("avx2")) return find_avx2;
  return find_sse2;
#else
  return find_plain;
#endif
}

const FindFn find_word = pick_find();

struct Key {
  double bookseq;
  double linkparid;
  std::size_t recno;
  bool operator<(const Key& o) const {
    return std::tie(bookseq, linkparid, recno) < std::tie(o.bookseq, o.linkparid, o.recno);
  }
};

// Lowers the calling thread's scheduling priority (on Linux a thread has a niceness of its own).
void yield_to_interactive_work() {
#if defined(__linux__)
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
}

// Maps the pages of the memo file's bytes, a few megabytes at a time while `go()` says so: a
// first scan otherwise spends about as long again taking its faults one by one (or reading them
// from the disk). Where the system cannot do it, the scan maps them as it goes.
template <class Go>
void map_ahead(std::string_view bytes, Go go) {
#if defined(__linux__)
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::uintptr_t kStep = std::uintptr_t(8) << 20;
  const auto base = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t end = base + bytes.size();
  for (std::uintptr_t at = base / page * page; at < end && go(); at += kStep)
    if (::madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_POPULATE_READ) != 0) return;
#else
  (void)bytes, (void)go;
#endif
}

unsigned thread_count(unsigned wanted) {
  if (wanted) return wanted;
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

}  // namespace

std::vector<std::size_t> plain_search(const xbase::Table& linkpar, bool hide_deleted, const ParagraphFilter& filter,
                                      const TextQuery& query) {
  const Columns c = columns_of(linkpar);
  std::string w1 = xbase::fold(query.word1), w2 = xbase::fold(query.word2);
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
    std::string text = xbase::fold(linkpar.get(r, c.partext).text());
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

LinkparCache::~LinkparCache() {
  stop_mapping_texts();
  settle();
  stop_saving();
}

LinkparCache& LinkparCache::operator=(LinkparCache&& other) noexcept {
  if (this == &other) return *this;
  stop_mapping_texts();
  other.stop_mapping_texts();
  settle();
  other.settle();
  stop_saving();
  other.stop_saving();
  threads_ = other.threads_;
  built_ = other.built_;
  from_file_ = other.from_file_;
  stamp_ = other.stamp_;
  mark_ = other.mark_;
  read_since_file_ = other.read_since_file_;
  table_ = std::move(other.table_);
  rows_ = other.rows_;
  deleted_ = std::move(other.deleted_);
  cats_ = std::move(other.cats_);
  personid_ = std::move(other.personid_);
  writingid_ = std::move(other.writingid_);
  verse_ = std::move(other.verse_);
  order_ = std::move(other.order_);
  start_ = std::move(other.start_);
  length_ = std::move(other.length_);
  slices_ = std::move(other.slices_);
  memo_ = std::move(other.memo_);
  planned_ = other.planned_;
  rank_ = std::move(other.rank_);
  segments_ = std::move(other.segments_);
  pieces_ = std::move(other.pieces_);
  other.planned_ = false;
  other.built_ = false;
  other.rows_ = 0;
  return *this;
}

void LinkparCache::settle() const {
  if (pending_.joinable()) pending_.join();
}

void LinkparCache::stop_mapping_texts() const {
  settle();  // the build starts the mapping: once it has ended, nothing starts another
  {
    std::lock_guard<std::mutex> hold(mapping_mutex_);
    mapping_stop_ = true;
  }
  mapping_wake_.notify_all();
  if (mapping_.joinable()) mapping_.join();
  std::lock_guard<std::mutex> hold(mapping_mutex_);
  mapping_stop_ = false;
}

// A background build runs while the window starts; mapping 1.7 GB of texts beside it would
// slow the start itself by tens of milliseconds. A person's first search comes seconds after
// the start page, so the texts are mapped once the start has had its time, on one thread of
// the lowest priority, and no later than when the cache is replaced or goes.
void LinkparCache::map_texts_later() {
  if (!memo_ || memo_->bytes().empty()) return;
  std::shared_ptr<const xbase::FileBytes> memo = memo_;
  const std::string_view bytes = memo->bytes();
  mapping_ = std::thread([this, memo, bytes] {
#if defined(__linux__)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
#endif
    std::unique_lock<std::mutex> hold(mapping_mutex_);
    if (mapping_wake_.wait_for(hold, std::chrono::milliseconds(1500), [this] { return mapping_stop_; })) return;
    hold.unlock();
    map_ahead(bytes, [this] {
      std::lock_guard<std::mutex> h(mapping_mutex_);
      return !mapping_stop_;
    });
  });
}

void LinkparCache::stop_saving() const {
  if (saving_.joinable()) saving_.join();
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
    std::error_code ec;
    s.log = std::filesystem::file_size(xbase::detail::ChangeLog::path_of(dbf), ec);
    if (ec) s.log = 0;
  }
  return s;
}

bool LinkparCache::fresh(const xbase::Table& linkpar) const {
  settle();
  return in_step(linkpar, stamp_of(linkpar));
}

bool LinkparCache::in_step(const xbase::Table& linkpar, const Stamp& now) const {
  return built_ && table_.lock().get() == &linkpar && stamp_ == now;
}

void LinkparCache::invalidate() {
  stop_mapping_texts();
  stop_saving();
  built_ = false;
  from_file_ = false;
  mark_.reset();
  table_.reset();
  drop_columns();
}

void LinkparCache::drop_columns() {
  stop_saving();
  rows_ = 0;
  deleted_ = {};
  cats_ = {};
  personid_ = {};
  writingid_ = {};
  verse_ = {};
  order_ = {};
  start_ = {};
  length_ = {};
  slices_.clear();
  memo_.reset();
  planned_ = false;
  rank_.reset();
  segments_ = {};
  pieces_ = {};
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

namespace {

std::atomic<std::uint64_t> whole_reads{0}, rows_again{0};

// Rows read again one by one rather than the cache built on every core: a few of a large
// table's, so that catching up stays well under a build.
std::size_t catch_up_limit(std::size_t rows) { return std::max<std::size_t>(4096, rows / 256); }
// Room after each column for rows appended later.
std::size_t room_for(std::size_t rows) { return 2 * catch_up_limit(rows); }

Key key_of_row(const xbase::Table& t, const Columns& c, std::size_t recno) {
  return {t.get(recno, c.bookseq).number(), t.get(recno, c.linkparid).number(), recno};
}

std::size_t page_size() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t round_up(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

}  // namespace

CachePages::~CachePages() {
  if (base) ::munmap(base, bytes);
}

std::shared_ptr<CachePages> CachePages::reserve(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  const std::size_t len = round_up(bytes, page_size());
  void* m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto pages = std::make_shared<CachePages>();
  pages->base = m;
  pages->bytes = len;
  return pages;
}

std::shared_ptr<CachePages> CachePages::map(int fd, std::uint64_t offset, std::size_t bytes, std::size_t room, void*& at) {
  const std::size_t page = page_size();
  const std::uint64_t aligned = offset / page * page;
  const auto lead = static_cast<std::size_t>(offset - aligned);
  std::shared_ptr<CachePages> pages = reserve(lead + bytes + room);
  if (!pages) {
    at = nullptr;
    return std::make_shared<CachePages>();
  }
  // The file's pages over the start of pages of our own: the room after them stays ours.
  if (bytes > 0 && ::mmap(pages->base, round_up(lead + bytes, page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd,
                          static_cast<off_t>(aligned)) == MAP_FAILED)
    return nullptr;
  at = static_cast<char*>(pages->base) + lead;
  return pages;
}

std::uint64_t LinkparCache::rows_read_whole() { return whole_reads.load(); }
std::uint64_t LinkparCache::rows_read_again() { return rows_again.load(); }

namespace {
// The table's change log, made before the cache takes its stamp, so that making it does not
// leave the cache looking stale.
void make_change_log(const xbase::Table& t) {
  if (t.in_memory()) return;
  try {
    t.write_mark(true);
  } catch (const std::exception&) {
    // Without one the cache is built again after every write, as it was before.
  }
}
}  // namespace

void LinkparCache::build(const std::shared_ptr<xbase::Table>& linkpar) {
  invalidate();
  make_change_log(*linkpar);
  const Stamp before = stamp_of(*linkpar);
  load_or_fill(*linkpar, linkpar->record_count(), false);
  table_ = linkpar;
  stamp_ = before;
  built_ = true;
}

void LinkparCache::build_in_background(const std::shared_ptr<xbase::Table>& linkpar) {
  invalidate();
  if (!linkpar || linkpar->in_memory()) return;
  make_change_log(*linkpar);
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
      load_or_fill(*own, n, true);
      stamp_ = before;
      built_ = true;
      map_texts_later();
    } catch (const std::exception&) {
      built_ = false;  // the next search builds the cache through the caller's handle
    }
  });
}

void LinkparCache::read_row(const xbase::Table& t, const Columns& c, std::size_t i, std::uint64_t end_of_last,
                            std::string* copy, BookCats& b) {
  const std::size_t r = i + 1;
  deleted_.own(i) = t.deleted(r) ? 1 : 0;
  std::string book = t.get(r, c.book).text();
  if (c.chapter >= 0 && c.verse >= 0)
    verse_.own(i) = xbase::trim_view(book).empty() ? 0
                                                   : verse_hash(book, t.get(r, c.chapter).number(), t.get(r, c.verse).number());
  // Categories are worked out once per run of equal stored book values (a library has a few
  // hundred values, and a writing's rows lie together).
  if (!b.known || book.compare(b.book) != 0) {  // identical bytes, not a library comparison
    b.cats = book_categories(book);
    b.book = std::move(book);
    b.known = true;
  }
  cats_.own(i) = b.cats;
  personid_.own(i) = t.get(r, c.personid).integer();
  writingid_.own(i) = t.get(r, c.writingid).integer();
  std::uint64_t start = 0;
  std::uint32_t length = 0;
  if (!copy) {
    const std::optional<xbase::Table::MemoSpan> span = t.memo_span(r, c.partext);
    if (!span) throw xbase::XbaseError(t.name() + ": the text of record " + std::to_string(r) + " cannot be read in place");
    start = span->offset;
    length = span->length;
  } else {
    const std::string text = t.get(r, c.partext).text();
    if (text.size() > UINT32_MAX) throw xbase::XbaseError(t.name() + ": the text of record " + std::to_string(r) + " is too long");
    start = copy->size();
    length = static_cast<std::uint32_t>(text.size());
    *copy += text;
  }
  if (length == 0) start = end_of_last;
  start_.own(i) = start;
  length_.own(i) = length;
}

void LinkparCache::cut_slices(std::size_t n) {
  const unsigned parts = n < 4096 ? 1u : threads_;
  slices_.clear();
  slices_.resize(parts);
  for (unsigned p = 0; p < parts; ++p) {
    slices_[p].begin = n * p / parts;
    slices_[p].end = n * (p + 1) / parts;
  }
}

void LinkparCache::fill(const xbase::Table& t, std::size_t n, bool in_background) {
  const Columns c = columns_of(t);
  const std::size_t room = room_for(n);
  rows_ = n;
  deleted_.resize(n, room);
  cats_.resize(n, room);
  personid_.resize(n, room);
  writingid_.resize(n, room);
  const bool verses = c.chapter >= 0 && c.verse >= 0;
  if (verses) verse_.resize(n, room);
  else verse_ = {};
  start_.resize(n, room);
  length_.resize(n, room);
  std::vector<Key> keys(n);

  cut_slices(n);
  const auto parts = static_cast<unsigned>(slices_.size());
  // The memo file serves the texts in place when the table can tell where each one lies there;
  // then only where they lie is kept, not a copy of every text.
  const bool in_place = n > 0 && t.memo_span(1, c.partext).has_value();

  // Reading a table is free of side effects, so every slice reads its own rows at once.
  auto fill_slice = [&](Slice& s) {
    // Built ahead of the first search, the cache yields the processors to what the person is
    // doing meanwhile (the window, the web view's pages).
    if (in_background) yield_to_interactive_work();
    BookCats book;
    std::uint64_t end_of_last = 0;
    for (std::size_t i = s.begin; i < s.end; ++i) {
      read_row(t, c, i, end_of_last, in_place ? nullptr : &s.text, book);
      end_of_last = start_[i] + length_[i];
      keys[i] = key_of_row(t, c, i + 1);
    }
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(s.begin), keys.begin() + static_cast<std::ptrdiff_t>(s.end));
  };
  run_pieces(parts, [&](std::size_t p) { fill_slice(slices_[p]); });
  if (n > 0) ++whole_reads;
  read_since_file_ = 0;

  if (in_place) {
    // An empty text that leads a slice starts where the last text of the slice before ends, as
    // one that follows a text of its own slice does.
    for (std::size_t p = 1; p < slices_.size(); ++p)
      for (std::size_t i = slices_[p].begin; i < slices_[p].end && length_[i] == 0; ++i)
        start_.own(i) = start_[i - 1] + length_[i - 1];
    // Mapped after every text was located, so that it reaches past the last of them.
    memo_ = t.memo_file();
    const std::size_t mapped = memo_ ? memo_->bytes().size() : 0;
    for (std::size_t i = 0; i < n; ++i)
      if (start_[i] + length_[i] > mapped) throw xbase::XbaseError(t.name() + ": the memo file is shorter than its texts");
  }

  // Merge the sorted slices into the result order.
  order_.resize(n, room);
  std::vector<std::size_t> head(parts);
  for (unsigned p = 0; p < parts; ++p) head[p] = slices_[p].begin;
  for (std::size_t k = 0; k < n; ++k) {
    int best = -1;
    for (unsigned p = 0; p < parts; ++p) {
      if (head[p] == slices_[p].end) continue;
      if (best < 0 || keys[head[p]] < keys[head[static_cast<unsigned>(best)]]) best = static_cast<int>(p);
    }
    order_.own(k) = static_cast<std::uint32_t>(keys[head[static_cast<unsigned>(best)]++].recno - 1);
  }
}

bool LinkparCache::catch_up(const xbase::Table& t, std::size_t n, const xbase::RowsWritten& written) {
  stop_saving();
  const std::size_t before = rows_;
  planned_ = false;  // worked out again from the columns as they will be
  if (!memo_ || slices_.empty() || n < before || n > (std::size_t{1} << 32)) return false;
  const std::size_t limit = catch_up_limit(n);
  // The cache's rows that were written, each once, in row order; rows after its last are read
  // whatever the log says of them.
  std::vector<std::size_t> touched;
  for (auto [first, last] : written.ranges) {
    if (first > before) continue;
    last = std::min(last, before);
    if (last - first >= limit) return false;
    for (std::size_t r = first; r <= last; ++r) touched.push_back(r - 1);
    if (touched.size() > 2 * limit) {
      std::sort(touched.begin(), touched.end());
      touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
      if (touched.size() > limit) return false;
    }
  }
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  if (touched.size() + (n - before) > limit) return false;
  const Columns c = columns_of(t);
  const bool verses = c.chapter >= 0 && c.verse >= 0;
  if (verses && verse_.size() != before) return false;

  deleted_.grow(n);
  cats_.grow(n);
  personid_.grow(n);
  writingid_.grow(n);
  if (verses) verse_.grow(n);
  start_.grow(n);
  length_.grow(n);
  slices_.back().end = n;  // rows appended go to the last slice

  // Row by row in rising order, so that an empty text starts where the row before now ends.
  BookCats book;
  auto read = [&](std::size_t i) { read_row(t, c, i, i > 0 ? start_[i - 1] + length_[i - 1] : 0, nullptr, book); };
  for (std::size_t i : touched) read(i);
  for (std::size_t i = before; i < n; ++i) read(i);
  // The memo file's mapping reaches the texts written since (its pages read so far stay mapped).
  if (!memo_->grow()) return false;
  const std::size_t mapped = memo_->bytes().size();
  auto inside = [&](std::size_t i) { return start_[i] + length_[i] <= mapped; };
  if (!std::all_of(touched.begin(), touched.end(), inside)) return false;
  for (std::size_t i = before; i < n; ++i)
    if (!inside(i)) return false;

  // A row written keeps its place in the order while its key still falls between its
  // neighbours' (its text or its deleted mark changed, say), and the rows appended go where their
  // keys belong. When a written row's key moved, every written row leaves its place and is put
  // where its key now belongs among the rest, whose keys are as they were.
  auto key = [&](std::size_t i) { return key_of_row(t, c, i + 1); };
  bool in_place = true;
  if (!touched.empty()) {
    std::vector<std::uint64_t> written_bit((before + 63) / 64, 0);
    for (std::size_t i : touched) written_bit[i / 64] |= std::uint64_t{1} << (i % 64);
    for (std::size_t p = 0; p < before && in_place; ++p) {
      const std::uint32_t i = order_[p];
      if (!(written_bit[i / 64] >> (i % 64) & 1)) continue;
      const Key k = key(i);
      in_place = (p == 0 || key(order_[p - 1]) < k) && (p + 1 == before || k < key(order_[p + 1]));
    }
  }
  std::vector<Key> fresh;  // the rows to be placed
  fresh.reserve(n - before + (in_place ? 0 : touched.size()));
  for (std::size_t i = before; i < n; ++i) fresh.push_back(key(i));
  std::vector<std::uint32_t> kept;
  if (!in_place) {
    for (std::size_t i : touched) fresh.push_back(key(i));
    std::vector<std::uint8_t> moved(before, 0);
    for (std::size_t i : touched) moved[i] = 1;
    kept.reserve(before - touched.size());
    for (std::uint32_t i : order_)
      if (!moved[i]) kept.push_back(i);
  }
  std::sort(fresh.begin(), fresh.end());
  const std::uint32_t* rest = in_place ? order_.data() : kept.data();
  const std::size_t rest_n = in_place ? before : kept.size();
  // Each place found from the one before by steps that double, then halving: rows of one
  // import mostly go to a few places, and each key compared is a row read from the table.
  auto below = [&](std::size_t p, const Key& k) { return key_of_row(t, c, static_cast<std::size_t>(rest[p]) + 1) < k; };
  std::vector<std::size_t> place(fresh.size());
  std::size_t lo = 0;
  for (std::size_t j = 0; j < fresh.size(); ++j) {
    std::size_t step = 1, hi = lo;
    while (hi < rest_n && below(hi, fresh[j])) {
      lo = hi + 1;
      hi = std::min(rest_n, hi + step);
      step *= 2;
    }
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (below(mid, fresh[j])) lo = mid + 1;
      else hi = mid;
    }
    place[j] = lo;
  }
  if (in_place) {
    // The order grows in place: from its end down, each stretch of it between two places moves
    // up by the rows placed at or before its start (nothing moves for rows placed after the last).
    order_.grow(n);
    std::uint32_t* o = order_.data();
    std::size_t hi = before;
    for (std::size_t j = fresh.size(); j-- > 0;) {
      const std::size_t lo = place[j];
      if (hi > lo) std::memmove(o + lo + j + 1, o + lo, (hi - lo) * sizeof(std::uint32_t));
      o[lo + j] = static_cast<std::uint32_t>(fresh[j].recno - 1);
      hi = lo;
    }
  } else {
    CacheColumn<std::uint32_t> order;
    order.resize(n, room_for(n));
    std::size_t out = 0, j = 0;
    for (std::size_t p = 0; p <= rest_n; ++p) {
      for (; j < fresh.size() && place[j] == p; ++j) order.own(out++) = static_cast<std::uint32_t>(fresh[j].recno - 1);
      if (p < rest_n) order.own(out++) = rest[p];
    }
    if (out != n) return false;
    order_ = std::move(order);
  }
  rows_ = n;
  mark_ = written.now;
  read_since_file_ += touched.size() + (n - before);
  rows_again += touched.size() + (n - before);
  return true;
}

void LinkparCache::save_again_when_far(const xbase::Table& t) {
  if (read_since_file_ < catch_up_limit(rows_) / 8 || t.in_memory() || !memo_ || !mark_) return;
  stop_saving();
  read_since_file_ = 0;
  saving_ = std::thread([this, file = t.path()] {
    yield_to_interactive_work();
    try {
      save(file);
    } catch (const std::exception&) {
      // The next process reads the rows again itself; nothing is lost.
    }
  });
}

// ---- the cache file ----
//
// "TSRCH002", then little-endian 64-bit words: the rows, whether the verse column is there, the
// mark of the table's writes it was built at (the change log's id and place, the table file's
// size and time in nanoseconds, the memo file's size and time); then the columns, each padded to
// 8 bytes: deleted (1 byte a row), categories (2), personid (8), writingid (8), the verse hashes
// (8, when there), the result order (4), the texts' starts in the memo file (8) and lengths (4).
// It is read while the table's change log tells every row written since the mark (those rows
// are then read again); otherwise it is built again.

namespace {

constexpr char kMagic[8] = {'T', 'S', 'R', 'C', 'H', '0', '0', '2'};
constexpr char kMagicBeforeLog[8] = {'T', 'S', 'R', 'C', 'H', '0', '0', '1'};
constexpr std::size_t kHeaderWords = 8;

std::size_t padded(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

bool write_all(int fd, const void* p, std::size_t n) {
  const char* b = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = ::write(fd, b, n);
    if (w <= 0) return false;
    b += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

std::filesystem::path LinkparCache::file_of(const std::filesystem::path& table_file) {
  std::filesystem::path p = table_file;
  return p.replace_extension(".search");
}

bool LinkparCache::read_from_file() const {
  settle();
  return built_ && from_file_;
}

void LinkparCache::load_or_fill(const xbase::Table& t, std::size_t n, bool in_background) {
  // Planned here rather than at the first search, which a build ahead of it then spares.
  load_or_fill_columns(t, n, in_background, true);
  if (plan(in_background)) {
    if (from_file_) save_again_when_far(t);
    return;
  }
  // A cache file whose order names a row twice (damaged) is built again from the table.
  drop_columns();
  load_or_fill_columns(t, n, in_background, false);
  plan(in_background);
}

void LinkparCache::load_or_fill_columns(const xbase::Table& t, std::size_t n, bool in_background, bool from_file) {
  if (from_file && !t.in_memory()) {
    try {
      if (read_saved(t, n)) {
        from_file_ = true;
        return;
      }
    } catch (const std::exception&) {
      // A file that cannot be read is built again, as a missing one is.
    }
  }
  from_file_ = false;
  mark_.reset();
  // Where the table's writes stand before its rows are read: a write made meanwhile lies past
  // the mark, so that catching up reads its rows again.
  if (!t.in_memory()) {
    try {
      mark_ = t.write_mark(true);
    } catch (const std::exception&) {
      // Without a mark the cache is built again after every write, as it was before.
    }
  }
  fill(t, n, in_background);
  if (!t.in_memory() && memo_ && mark_) {
    try {
      save(t.path());
    } catch (const std::exception&) {
      // Without the file the next process builds the cache itself; nothing is lost.
    }
  }
}

bool LinkparCache::read_saved(const xbase::Table& t, std::size_t n) {
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(file_of(t.path()).c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  struct stat st {};
  char head[sizeof kMagic + kHeaderWords * 8];
  if (::fstat(file.fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < sizeof head ||
      ::pread(file.fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
    return false;
  // The file of the form before ("TSRCH001", seven words, the files' times as the library's file
  // clock counts them) is read while the files are as it found them.
  const bool before_log = std::memcmp(head, kMagicBeforeLog, sizeof kMagic) == 0;
  if (!before_log && std::memcmp(head, kMagic, sizeof kMagic) != 0) return false;
  const std::size_t words = before_log ? kHeaderWords - 1 : kHeaderWords;
  const std::size_t head_bytes = sizeof kMagic + words * 8;
  std::uint64_t h[kHeaderWords];
  std::memcpy(h, head + sizeof kMagic, sizeof h);
  const std::size_t rows = h[0];
  const bool verses = h[1] != 0;
  xbase::WriteMark mark;
  if (before_log) {
    const auto unix_ns = [](std::uint64_t t) {
      using namespace std::chrono;
      const auto sys = file_clock::to_sys(file_clock::time_point(nanoseconds(static_cast<std::int64_t>(t))));
      return static_cast<std::int64_t>(duration_cast<nanoseconds>(sys.time_since_epoch()).count());
    };
    mark.dbf_size = h[3];
    mark.dbf_time = unix_ns(h[4]);
    mark.memo_size = h[5];
    mark.memo_time = unix_ns(h[6]);
  } else {
    mark.log = h[2];
    mark.offset = h[3];
    mark.dbf_size = h[4];
    mark.dbf_time = static_cast<std::int64_t>(h[5]);
    mark.memo_size = h[6];
    mark.memo_time = static_cast<std::int64_t>(h[7]);
  }
  // A handle that sees fewer rows than the file describes reads the table itself.
  if (rows > n || rows > (std::size_t{1} << 32)) return false;
  const Columns c = columns_of(t);
  if (verses != (c.chapter >= 0 && c.verse >= 0)) return false;
  const std::size_t need = head_bytes + padded(rows) + padded(2 * rows) + 16 * rows + (verses ? 8 * rows : 0) +
                           padded(4 * rows) + 8 * rows + padded(4 * rows);
  if (static_cast<std::size_t>(st.st_size) != need) return false;
  // Whether the file, with the rows written since it was made, still describes the table: told
  // before anything is mapped.
  const std::optional<xbase::RowsWritten> written = t.rows_written_since(mark);
  if (!written) return false;
  std::shared_ptr<const xbase::FileBytes> memo = t.memo_file();
  if (!memo) return false;

  const std::size_t room = room_for(n);
  std::uint64_t at = head_bytes;
  auto take = [&](auto& column, std::size_t width) {
    const bool ok = column.map(file.fd, at, rows, room);
    at += padded(width * rows);
    return ok;
  };
  if (!take(deleted_, 1) || !take(cats_, 2) || !take(personid_, 8) || !take(writingid_, 8)) return false;
  if (verses) {
    if (!take(verse_, 8)) return false;
  } else {
    verse_ = {};
  }
  if (!take(order_, 4) || !take(start_, 8) || !take(length_, 4)) return false;

  // What the scan reads unchecked must hold: every order entry a row, every text inside the
  // memo file. Checked on every core, a slice of rows each.
  const std::size_t mapped = memo->bytes().size();
  const unsigned parts = rows < 4096 ? 1u : threads_;
  std::vector<std::uint8_t> sound(parts, 1);
  run_pieces(parts, [&](std::size_t p) {
    for (std::size_t i = rows * p / parts, e = rows * (p + 1) / parts; i < e; ++i)
      if (order_[i] >= rows || start_[i] > mapped || length_[i] > mapped - start_[i]) {
        sound[p] = 0;
        return;
      }
  });
  if (std::find(sound.begin(), sound.end(), 0) != sound.end()) return false;

  rows_ = rows;
  cut_slices(rows);
  memo_ = std::move(memo);
  mark_ = mark;
  read_since_file_ = 0;
  // The rows written since the file was made, and the rows after its last, are read again.
  if (!written->ranges.empty() || rows < n) return catch_up(t, n, *written);
  mark_ = written->now;
  return true;
}

void LinkparCache::save(const std::filesystem::path& table_file) const {
  const std::filesystem::path target = file_of(table_file);
  std::string tmp = target.string() + ".XXXXXX.tmp";
  const int fd = ::mkostemps(tmp.data(), 4, O_CLOEXEC);
  if (fd < 0) return;
  // Locked while it is written, as the engine's own new files are: the start's clean-up of files
  // left by killed writes takes only unlocked ones.
  ::flock(fd, LOCK_EX | LOCK_NB);
  ::fchmod(fd, 0644);  // readable as the table beside it is
  bool ok = true;
  auto put = [&](const void* p, std::size_t bytes) {
    static const char zeros[8] = {};
    ok = ok && write_all(fd, p, bytes) && write_all(fd, zeros, padded(bytes) - bytes);
  };
  const std::size_t n = rows_;
  const bool verses = verse_.size() == n && n > 0;
  const xbase::WriteMark& m = *mark_;
  const std::uint64_t h[kHeaderWords] = {n,           verses ? 1u : 0u, m.log,
                                         m.offset,    m.dbf_size,       static_cast<std::uint64_t>(m.dbf_time),
                                         m.memo_size, static_cast<std::uint64_t>(m.memo_time)};
  put(kMagic, sizeof kMagic);
  put(h, sizeof h);
  put(deleted_.data(), n);
  put(cats_.data(), 2 * n);
  put(personid_.data(), 8 * n);
  put(writingid_.data(), 8 * n);
  if (verses) put(verse_.data(), 8 * n);
  put(order_.data(), 4 * n);
  put(start_.data(), 8 * n);
  put(length_.data(), 4 * n);
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, target, ec);
  if (!ok || ec) std::filesystem::remove(tmp, ec);
}

bool LinkparCache::plan(bool in_background) {
  if (planned_) return true;
  const std::size_t n = rows_;
  const auto parts = static_cast<unsigned>(slices_.size());
  constexpr std::uint32_t kUnplaced = UINT32_MAX;
  // Each pass on every slice at once: the places made ready, then each part of the result order
  // places its own rows, then every row is seen placed while its slice is cut into segments.
  rank_.reset(new std::uint32_t[n]);
  run_pieces(parts, [&](std::size_t p) { std::fill(rank_.get() + slices_[p].begin, rank_.get() + slices_[p].end, kUnplaced); });
  run_pieces(parts, [&](std::size_t p) {
    if (in_background) yield_to_interactive_work();
    for (std::size_t k = n * p / parts, e = n * (p + 1) / parts; k < e; ++k)
      if (order_[k] < n) std::atomic_ref<std::uint32_t>(rank_[order_[k]]).store(static_cast<std::uint32_t>(k), std::memory_order_relaxed);
  });
  // An order that names a row twice (only a damaged cache file can) leaves another row without
  // a place, and the cache is not used.
  std::atomic<bool> sound{true};
  segments_.assign(parts, {});
  std::vector<std::vector<Piece>> pieces(parts);
  run_pieces(parts, [&](std::size_t part) {
    const auto p = static_cast<unsigned>(part);
    if (in_background) yield_to_interactive_work();
    const Slice& s = slices_[p];
    std::uint64_t bytes = 0;
    for (std::size_t i = s.begin; i < s.end; ++i) bytes += length_[i];
    // A segment of more text than a piece holds is cut, so that the pieces come out even.
    const std::uint64_t piece_bytes = std::max<std::uint64_t>(bytes / kPiecesPerSlice, 1);
    std::vector<Segment>& segs = segments_[p];
    std::uint64_t in_segment = 0, in_piece = 0;
    bool open = false;  // the slice's last piece takes more segments
    for (std::size_t i = s.begin; i < s.end; ++i) {
      if (std::atomic_ref<std::uint32_t>(rank_[i]).load(std::memory_order_relaxed) == kUnplaced) {
        sound.store(false, std::memory_order_relaxed);
        return;
      }
      // Nor over a wide gap: a row written again has its text at the memo file's end.
      const bool follows = i > s.begin && start_[i] >= start_[i - 1] + length_[i - 1] &&
                           start_[i] - (start_[i - 1] + length_[i - 1]) <= kMostBetweenTexts;
      if (!follows || cats_[i] != cats_[i - 1] || personid_[i] != personid_[i - 1] || writingid_[i] != writingid_[i - 1] ||
          in_segment >= piece_bytes) {
        const auto here = static_cast<std::uint32_t>(segs.size());
        if (open && in_piece >= piece_bytes) {
          pieces[p].back().end = here;
          open = false;
          in_piece = 0;
        }
        if (!open) pieces[p].push_back({p, here, 0});
        open = true;
        segs.push_back({static_cast<std::uint32_t>(i), follows});
        in_segment = 0;
      }
      in_segment += length_[i];
      in_piece += length_[i];
    }
    if (!pieces[p].empty()) pieces[p].back().end = static_cast<std::uint32_t>(segs.size());
  });
  if (!sound.load()) return false;
  pieces_.clear();
  for (const auto& ps : pieces) pieces_.insert(pieces_.end(), ps.begin(), ps.end());
  planned_ = true;
  return true;
}

template <class Fn>
void LinkparCache::run_pieces(std::size_t count, Fn&& fn) const {
  // The pieces go to whichever thread is free next, so that on a busy machine a thread that
  // waits for a core holds up only the piece it has, not a whole share of the work.
  // A piece that throws (a text that cannot be read) stops the others taking more, and the first
  // error reaches the caller once every thread has ended: thrown on a helper thread it would end
  // the program.
  std::atomic<std::size_t> next{0};
  std::mutex failed_mutex;
  std::exception_ptr failed;
  auto work = [&] {
    try {
      for (std::size_t q; (q = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(q);
    } catch (...) {
      next.store(count, std::memory_order_relaxed);
      std::lock_guard<std::mutex> hold(failed_mutex);
      if (!failed) failed = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  const std::size_t helpers = std::min<std::size_t>(threads_, count);
  pool.reserve(helpers);
  for (std::size_t w = 1; w < helpers; ++w) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there are (and this one) do it all
    }
  }
  work();
  for (auto& th : pool) th.join();
  if (failed) std::rethrow_exception(failed);
}

std::vector<std::size_t> LinkparCache::search(const std::shared_ptr<xbase::Table>& linkpar, bool hide_deleted,
                                              const ParagraphFilter& filter, const TextQuery& query) {
  settle();  // a background build first
  // Taken once: the files are looked at again only when the cache was out of step.
  const Stamp now = stamp_of(*linkpar);
  if (!in_step(*linkpar, now)) {
    // The rows written since the cache was last in step are read again, when the table's change
    // log tells them and they are few; otherwise the cache is built.
    bool caught_up = false;
    if (built_ && mark_ && table_.lock() == linkpar) {
      try {
        if (std::optional<xbase::RowsWritten> written = linkpar->rows_written_since(*mark_))
          caught_up = catch_up(*linkpar, linkpar->record_count(), *written);
      } catch (const std::exception&) {
        caught_up = false;
      }
      if (caught_up) stamp_ = now;
    }
    if (!caught_up) build(linkpar);
  }
  if (!plan()) build(linkpar);  // an order that names a row twice is no order
  else if (read_since_file_ > 0) save_again_when_far(*linkpar);
  const Needles nd = needles_of(query);
  const Needle& w1 = nd.primary;
  const Needle& w2 = nd.secondary;
  const bool filtered = !filter.admits_everything();

  // Bit k stands for the row at place k of the result order, so that the rows found come out in
  // that order by reading the bits, whatever slice found them.
  std::vector<std::uint64_t> found((rows_ + 63) / 64, 0);
  const char* memo = memo_ ? memo_->bytes().data() : nullptr;
  const std::size_t memo_size = memo_ ? memo_->bytes().size() : 0;
  std::atomic<std::size_t> total{0};
  run_pieces(pieces_.size(), [&](std::size_t q) {
    const Piece& piece = pieces_[q];
    const Slice& s = slices_[piece.slice];
    const char* text = memo ? memo : s.text.data();
    const std::size_t readable = memo ? memo_size : s.text.size();
    const std::uint64_t* start = start_.data();
    const std::uint32_t* length = length_.data();
    auto end_of = [&](std::size_t i) { return start[i] + length[i]; };
    std::size_t count = 0;
    // Row i holds the first word: it is found when it counts and holds the second one too.
    auto take = [&](std::size_t i) {
      if (hide_deleted && deleted_[i]) return;
      if (!w2.empty() && !find_word(text + start[i], length[i], w2, readable - start[i])) return;
      const std::uint32_t k = rank_[i];
      std::atomic_ref<std::uint64_t>(found[k / 64]).fetch_or(std::uint64_t{1} << (k % 64), std::memory_order_relaxed);
      ++count;
    };
    // The first row from `row` on whose text ends past `at` (there is one before `last`, whose
    // text does): a few steps forward, then halving.
    auto row_at = [&](std::size_t row, std::size_t last, std::uint64_t at) {
      if (end_of(row) > at) return row;
      std::size_t lo = row, step = 1;  // end_of(lo) <= at
      while (lo + step < last && end_of(lo + step) <= at) {
        lo += step;
        step *= 2;
      }
      std::size_t hi = std::min(lo + step, last);  // end_of(hi) > at
      while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (end_of(mid) <= at ? lo : hi) = mid;
      }
      return hi;
    };
    const std::vector<Segment>& segs = segments_[piece.slice];
    auto admitted = [&](std::size_t g) {
      const std::size_t i = segs[g].begin;
      return !filtered || filter.admits(cats_[i], personid_[i], writingid_[i]);
    };
    bool admits_next = piece.first < piece.end && admitted(piece.first);
    for (std::size_t g = piece.first; g < piece.end;) {
      if (!admits_next) {
        ++g;
        admits_next = g < piece.end && admitted(g);
        continue;
      }
      // Admitted segments whose texts follow one another are scanned as one stretch; the bytes
      // between two texts (a memo's header, a block's padding) are passed over.
      std::size_t h = g + 1;
      admits_next = false;
      while (h < piece.end && segs[h].follows && (admits_next = admitted(h))) ++h;
      if (h < piece.end && !segs[h].follows) admits_next = admitted(h);
      const std::size_t first = segs[g].begin, end = h < segs.size() ? segs[h].begin : s.end;
      g = h;
      if (w1.empty()) {  // every text holds the empty word
        for (std::size_t i = first; i < end; ++i) take(i);
        continue;
      }
      std::uint64_t pos = start[first];
      const std::uint64_t stop = end_of(end - 1);
      std::size_t row = first;
      while (pos < stop) {
        const char* f = find_word(text + pos, stop - pos, w1, readable - pos);
        if (!f) break;
        const auto at = static_cast<std::uint64_t>(f - text);
        row = row_at(row, end - 1, at);
        if (at >= start[row] && at + w1.size() <= end_of(row)) {
          take(row);  // the second word must be in the same text
          pos = end_of(row);
          ++row;
        } else {
          pos = at + 1;  // between two texts, or running on into the next one: not a match
        }
      }
    }
    total.fetch_add(count, std::memory_order_relaxed);
  });

  // The pages of the memo file the scan went through stay mapped: the next search reads them
  // again at once (dropping them cost a repeated search some 20-30 ms), and they are the
  // system's cached file pages, which it takes back under pressure, not memory of our own.
  // Read out on every core too, each piece of the bits into its place in the list.
  std::vector<std::size_t> out(total.load());
  // A few rows are read out here: threads would cost more than they save.
  const std::size_t words = found.size(),
                    out_pieces = out.size() < 65536 ? std::min<std::size_t>(words, 1)
                                                    : std::min<std::size_t>(words, std::size_t{threads_} * kPiecesPerSlice);
  std::vector<std::size_t> place(out_pieces + 1, 0);  // where each piece's rows go
  for (std::size_t q = 0; q < out_pieces; ++q) {
    std::size_t c = 0;
    for (std::size_t w = words * q / out_pieces, e = words * (q + 1) / out_pieces; w < e; ++w)
      c += static_cast<std::size_t>(__builtin_popcountll(found[w]));
    place[q + 1] = place[q] + c;
  }
  run_pieces(out_pieces, [&](std::size_t q) {
    std::size_t at = place[q];
    for (std::size_t w = words * q / out_pieces, e = words * (q + 1) / out_pieces; w < e; ++w)
      for (std::uint64_t bits = found[w]; bits; bits &= bits - 1)
        out[at++] = static_cast<std::size_t>(order_[w * 64 + static_cast<unsigned>(__builtin_ctzll(bits))]) + 1;
  });
  return out;
}

}  // namespace tessarine::reader
