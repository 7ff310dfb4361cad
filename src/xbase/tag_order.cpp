/*
 * Keeps record numbers in the order the caller gives, as a sequence of blocks, and compares no
 * keys itself. A place is resolved through start_ and seq_ to a block, and a record goes back to
 * its place through where_, rank_, start_ and slot_, so these tables must agree whenever a change
 * ends. insert and erase rewrite one block and shift the starts after it; renumber runs when a
 * block enters or leaves the sequence.
 */
#include "xbase/tag_order.h"

#include <algorithm>

namespace tessarine::xbase {

void TagOrder::clear() {
  blocks_.clear();
  seq_.clear();
  rank_.clear();
  start_.assign(1, 0);
  where_.clear();
  slot_.clear();
  free_.clear();
}

void TagOrder::grow(std::size_t count) {
  // Record numbers index the tables directly, hence one entry more than `count`; the tables never
  // shrink here.
  if (where_.size() < count + 1) {
    where_.resize(count + 1, kNowhere);
    slot_.resize(count + 1, 0);
  }
}

void TagOrder::place_from(std::uint32_t id, std::size_t from) {
  const std::vector<std::uint32_t>& b = blocks_[id];
  for (std::size_t j = from; j < b.size(); ++j) {
    where_[b[j]] = id;
    slot_[b[j]] = static_cast<std::uint16_t>(j);
  }
}

// Blocks are filled to three quarters, so that keys put in among them split few blocks.
void TagOrder::assign(const std::vector<std::uint32_t>& records, std::size_t count) {
  clear();
  std::uint32_t top = 0;
  for (std::uint32_t r : records) top = std::max(top, r);
  where_.assign(std::max<std::size_t>(count, top) + 1, kNowhere);
  slot_.assign(where_.size(), 0);
  // With kBlock at 1024 this is 768: 2000 records make blocks of 768, 768 and 464, and start_
  // becomes 0, 768, 1536, 2000.
  const std::size_t fill = kBlock * 3 / 4;
  for (std::size_t from = 0; from < records.size(); from += fill) {
    const std::size_t n = std::min(fill, records.size() - from);
    const auto id = static_cast<std::uint32_t>(blocks_.size());
    blocks_.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(from),
                         records.begin() + static_cast<std::ptrdiff_t>(from + n));
    place_from(id, 0);
    seq_.push_back(id);
    rank_.push_back(static_cast<std::uint32_t>(seq_.size() - 1));
    start_.push_back(start_.back() + n);
  }
}

// Needs at least one block. The final entry of start_ is left out of the search, so a place at or
// past the end yields the last block.
std::size_t TagOrder::block_at(std::size_t place) const {
  // The last block that starts at or before `place`.
  return static_cast<std::size_t>(std::upper_bound(start_.begin(), start_.end() - 1, place) - start_.begin()) - 1;
}

std::size_t TagOrder::operator[](std::size_t place) const {
  const std::size_t k = block_at(place);
  return blocks_[seq_[k]][place - start_[k]];
}

std::size_t TagOrder::at(std::size_t place, std::size_t& block) const {
  auto in = [&](std::size_t k) { return k < seq_.size() && start_[k] <= place && place < start_[k + 1]; };
  if (!in(block)) {
    if (in(block + 1))
      ++block;
    else if (block > 0 && in(block - 1))
      --block;
    else
      block = block_at(place);
  }
  return blocks_[seq_[block]][place - start_[block]];
}

std::size_t TagOrder::position(std::size_t recno) const {
  if (!holds(recno)) return size();
  return start_[rank_[where_[recno]]] + slot_[recno];
}

// Relies on start_[from] being right already, as the blocks before it have not changed.
void TagOrder::renumber(std::size_t from) {
  start_.resize(seq_.size() + 1);
  for (std::size_t k = from; k < seq_.size(); ++k) {
    rank_[seq_[k]] = static_cast<std::uint32_t>(k);
    start_[k + 1] = start_[k] + blocks_[seq_[k]].size();
  }
}

// A reused id comes back with an empty block but an old rank_, so the caller must put it into seq_
// and renumber.
std::uint32_t TagOrder::new_block() {
  if (!free_.empty()) {
    const std::uint32_t id = free_.back();
    free_.pop_back();
    return id;
  }
  blocks_.emplace_back();
  rank_.push_back(0);
  return static_cast<std::uint32_t>(blocks_.size() - 1);
}

void TagOrder::insert(std::size_t place, std::size_t recno) {
  if (start_.empty()) start_.assign(1, 0);
  grow(recno);
  if (seq_.empty()) {
    const std::uint32_t id = new_block();
    seq_.push_back(id);
    renumber(0);
  }
  // At a block's start the record goes at the end of the block before, so that rows appended
  // in key order fill the last block.
  std::size_t k = place >= size() ? seq_.size() - 1 : block_at(place);
  if (k > 0 && place == start_[k]) --k;
  std::uint32_t id = seq_[k];
  std::vector<std::uint32_t>& b = blocks_[id];
  // With starts 0 and 768, place 768 has stepped back to block 0, and `at` is 768, one past its
  // last record: an append.
  const std::size_t at = place - start_[k];
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint32_t>(recno));
  place_from(id, at);
  if (b.size() <= kBlock) {
    for (std::size_t j = k + 1; j < start_.size(); ++j) ++start_[j];
    return;
  }
  // A full block gives its second half to a new one after it.
  const std::uint32_t fresh = new_block();
  // new_block may have moved the storage of blocks_, which leaves `b` dangling, so both references
  // are taken after it.
  std::vector<std::uint32_t>& full = blocks_[id];
  std::vector<std::uint32_t>& half = blocks_[fresh];
  half.assign(full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2), full.end());
  // Of 1025 records 512 stay, with their slots unchanged, and 513 move.
  full.resize(full.size() / 2);
  place_from(fresh, 0);
  seq_.insert(seq_.begin() + static_cast<std::ptrdiff_t>(k + 1), fresh);
  renumber(k);
}

void TagOrder::erase(std::size_t recno) {
  if (!holds(recno)) return;
  const std::uint32_t id = where_[recno];
  where_[recno] = kNowhere;
  std::vector<std::uint32_t>& b = blocks_[id];
  const std::size_t at = slot_[recno];
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
  place_from(id, at);
  const std::size_t k = rank_[id];
  if (!b.empty()) {
    for (std::size_t j = k + 1; j < start_.size(); ++j) --start_[j];
    return;
  }
  // An empty block must leave the sequence, since partition_point reads the last record of the
  // blocks it probes.
  seq_.erase(seq_.begin() + static_cast<std::ptrdiff_t>(k));
  free_.push_back(id);
  renumber(k);
}

bool TagOrder::operator==(const std::vector<std::size_t>& v) const {
  // The sizes are compared first because std::equal here has no end for the second range.
  return v.size() == size() && std::equal(v.begin(), v.end(), begin());
}

}  // namespace tessarine::xbase
