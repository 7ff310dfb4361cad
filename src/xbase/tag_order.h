// The record numbers of an index tag in key order, held so that one key goes in, comes out or
// moves in time that grows with the log of the table, not with the table: the order lies in
// blocks of at most kBlock records, each record knows its block and its place there, and each
// block its place in the order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace tessarine::xbase {

class TagOrder {
 public:
  static constexpr std::size_t kBlock = 1024;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::size_t*;
    using reference = std::size_t;
    const_iterator() = default;
    const_iterator(const TagOrder* o, std::size_t block, std::size_t at) : o_(o), block_(block), at_(at) {}
    std::size_t operator*() const { return o_->blocks_[o_->seq_[block_]][at_]; }
    const_iterator& operator++() {
      if (++at_ == o_->blocks_[o_->seq_[block_]].size()) {
        ++block_;
        at_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& b) const { return block_ == b.block_ && at_ == b.at_; }

   private:
    const TagOrder* o_ = nullptr;
    std::size_t block_ = 0, at_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::size_t;
  using size_type = std::size_t;

  // The order from records in key order; `count`: the table's rows.
  void assign(const std::vector<std::uint32_t>& records, std::size_t count);
  void clear();
  // Room for records up to `count`.
  void grow(std::size_t count);

  std::size_t size() const { return start_.empty() ? 0 : start_.back(); }
  bool empty() const { return size() == 0; }
  std::size_t operator[](std::size_t place) const;
  // The same, for a walk from place to place: `block` (the caller's, 0 at first) remembers the
  // block of the last place, so that a step to the next or the one before finds it at once.
  std::size_t at(std::size_t place, std::size_t& block) const;
  std::size_t front() const { return (*this)[0]; }
  std::size_t back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, seq_.size(), 0}; }

  bool holds(std::size_t recno) const { return recno < where_.size() && where_[recno] != kNowhere; }
  // The record's place (from 0); size() when the order does not hold it.
  std::size_t position(std::size_t recno) const;
  // The first place whose record `ahead` does not take (the records it takes come first).
  template <class Ahead>
  std::size_t partition_point(Ahead ahead) const {
    std::size_t lo = 0, hi = seq_.size();
    // The first block whose last record is not ahead: the place lies in it.
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (ahead(static_cast<std::size_t>(blocks_[seq_[mid]].back())))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == seq_.size()) return size();
    const std::vector<std::uint32_t>& b = blocks_[seq_[lo]];
    std::size_t l = 0, h = b.size();
    while (l < h) {
      const std::size_t mid = (l + h) / 2;
      if (ahead(static_cast<std::size_t>(b[mid])))
        l = mid + 1;
      else
        h = mid;
    }
    return start_[lo] + l;
  }
  // Puts `recno` (not held) at `place`.
  void insert(std::size_t place, std::size_t recno);
  // Takes `recno` out; nothing when it is not held.
  void erase(std::size_t recno);

  operator std::vector<std::size_t>() const { return {begin(), end()}; }
  bool operator==(const std::vector<std::size_t>& v) const;

 private:
  static constexpr std::uint32_t kNowhere = std::numeric_limits<std::uint32_t>::max();
  std::size_t block_at(std::size_t place) const;  // index into seq_
  void renumber(std::size_t from);                // rank_ and start_ from seq_[from] on
  std::uint32_t new_block();
  void place_from(std::uint32_t id, std::size_t from);  // where_ and slot_ of a block's records

  std::vector<std::vector<std::uint32_t>> blocks_;  // by block id
  std::vector<std::uint32_t> seq_;                  // block ids in order
  std::vector<std::uint32_t> rank_;                 // by block id: its index in seq_
  std::vector<std::size_t> start_;                  // places before each block of seq_; last: size()
  std::vector<std::uint32_t> where_;                // by record number: its block id
  std::vector<std::uint16_t> slot_;                 // and its place in the block
  std::vector<std::uint32_t> free_;                 // block ids not in use
};

}  // namespace tessarine::xbase
