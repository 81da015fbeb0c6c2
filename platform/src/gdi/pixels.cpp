// Pixel memory of surfaces. Small blocks come from the heap. Blocks of
// kPopulatedPixels bytes and more (a screen, a window bitmap, a transition's frames, a
// full-screen background) are cut out of large regions of address space that the
// kernel may back with huge pages: a program's few screen-sized pictures then share a
// few huge pages, each made present and zeroed at one fault, instead of taking one
// fault, one zeroed page and one accounting each for hundreds of small pages. A block
// is made present when it is handed out; a block given back has its pages returned to
// the kernel (so it reads as zeros again) and is kept for the next block that fits.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "gdi_internal.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace gdi {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;
// The address space of one region; a block larger than a region is mapped on its own.
constexpr size_t kRegionBytes = size_t(32) << 20;

struct PixelRegion {
  uint8_t* base = nullptr;
  std::map<size_t, size_t> free;  // offset -> length of each free stretch, none adjacent
  size_t used = 0;                // bytes handed out
};

struct PixelRegions {
  std::mutex mutex;
  std::vector<PixelRegion> list;
};

PixelRegions& TheRegions() {
  static PixelRegions* regions = new PixelRegions;  // lives as long as blocks may be given back
  return *regions;
}

size_t RoundUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

// A new region aligned to a huge page, or false.
bool AddRegion(PixelRegions& r) {
  void* m = mmap(nullptr, kRegionBytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return false;
  uint8_t* start = static_cast<uint8_t*>(m);
  uint8_t* base = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(start), kHugePage));
  if (base > start) munmap(start, size_t(base - start));
  if (base + kRegionBytes < start + kRegionBytes + kHugePage)
    munmap(base + kRegionBytes, size_t(start + kRegionBytes + kHugePage - (base + kRegionBytes)));
  madvise(base, kRegionBytes, MADV_HUGEPAGE);  // a hint: without huge pages the region works all the same
  PixelRegion region;
  region.base = base;
  region.free[0] = kRegionBytes;
  r.list.push_back(std::move(region));
  return true;
}

// Makes every page of a block present (written, so each is the block's own).
void MakePresent(uint8_t* p, size_t bytes) {
  if (madvise(p, bytes, MADV_POPULATE_WRITE) == 0) return;
  for (size_t i = 0; i < bytes; i += kPage) static_cast<volatile uint8_t*>(p)[i] = 0;
}

uint8_t* TakeFrom(PixelRegion& region, size_t bytes) {
  for (auto it = region.free.begin(); it != region.free.end(); ++it) {
    if (it->second < bytes) continue;
    const size_t offset = it->first, left = it->second - bytes;
    region.free.erase(it);
    if (left > 0) region.free[offset + bytes] = left;
    region.used += bytes;
    return region.base + offset;
  }
  return nullptr;
}

void GiveBack(PixelRegion& region, size_t offset, size_t bytes) {
  region.used -= bytes;
  auto next = region.free.lower_bound(offset);
  if (next != region.free.end() && next->first == offset + bytes) {
    bytes += next->second;
    next = region.free.erase(next);
  }
  if (next != region.free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      prev->second += bytes;
      return;
    }
  }
  region.free[offset] = bytes;
}

}  // namespace

uint8_t* AllocPixels(size_t bytes) {
  if (bytes < kPopulatedPixels) return static_cast<uint8_t*>(calloc(1, bytes));
  const size_t size = RoundUp(bytes, kPage);
  if (size > kRegionBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  PixelRegions& r = TheRegions();
  uint8_t* p = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    for (PixelRegion& region : r.list)
      if ((p = TakeFrom(region, size)) != nullptr) break;
    if (!p && AddRegion(r)) p = TakeFrom(r.list.back(), size);
  }
  if (p) MakePresent(p, size);
  return p;
}

void FreePixels(uint8_t* pixels, size_t bytes) {
  if (bytes < kPopulatedPixels) {
    free(pixels);
    return;
  }
  if (!pixels) return;
  const size_t size = RoundUp(bytes, kPage);
  if (size > kRegionBytes) {
    munmap(pixels, bytes);
    return;
  }
  // Emptied first: the stretch reads as zeros when it is handed out again.
  madvise(pixels, size, MADV_DONTNEED);
  PixelRegions& r = TheRegions();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto it = r.list.begin(); it != r.list.end(); ++it) {
    if (pixels < it->base || pixels >= it->base + kRegionBytes) continue;
    GiveBack(*it, size_t(pixels - it->base), size);
    // A region with nothing handed out goes back to the kernel, but the last one.
    if (it->used == 0 && r.list.size() > 1) {
      munmap(it->base, kRegionBytes);
      r.list.erase(it);
    }
    return;
  }
}

}  // namespace gdi
