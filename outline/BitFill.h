#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// Words that start at zero because calloc gives them so: a large block
// comes straight from the system, already zero, so a plane of millions of
// words is not written once more just to clear it.
template <class T>
struct TZeroedAllocator {
    using value_type = T;
    TZeroedAllocator() = default;
    template <class U>
    TZeroedAllocator(const TZeroedAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    // Left as allocated (zero), where a vector would write zeros again.
    template <class U>
    void construct(U*) {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    bool operator==(const TZeroedAllocator&) const { return true; }
};

using TBitWords = std::vector<uint64_t, TZeroedAllocator<uint64_t>>;

// Whether the processor runs AVX2, for the loops that follow a stroke or an
// edge four or eight rows at a step.
bool ProcessorHasAvx2();

// A picture's pixels as one bit each: pixel x of row y is bit x % 64 of
// word x / 64 of that row, and the bits past the width stay 0. The words
// are stored a column at a time: word i of every row, top to bottom, then
// word i + 1. A fill that runs down a thin stroke then reads on through
// memory, where rows stored one after the other would put each step down
// a cache line of its own; a pass along the rows keeps a cache line a
// column, used by the next seven rows. An eighth of a byte a pixel, where
// the trace's runs would cost more.
class TBitPlane {
public:
    TBitPlane() = default;
    TBitPlane(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int words() const { return m_words; }
    // Where word `word` of row y is; the word beside it is height() on.
    size_t index(int y, int word) const { return size_t(word) * size_t(m_height) + size_t(y); }
    uint64_t& at(int y, int word) { return m_bits[index(y, word)]; }
    uint64_t at(int y, int word) const { return m_bits[index(y, word)]; }
    uint64_t* data() { return m_bits.data(); }
    const uint64_t* data() const { return m_bits.data(); }
    // The bits of a row's last word that are pixels.
    uint64_t lastWordMask() const;

    // The pixels set in word `word` of row y that have no neighbour set,
    // four or eight ways.
    uint64_t alone(int y, int word, bool eight) const;

    void clear();
    // Every pixel `other` leaves unset, and no other.
    void assignComplement(const TBitPlane& other);
    // Unsets every pixel `other` sets.
    void remove(const TBitPlane& other);
    TBitWords release() { return std::move(m_bits); }

private:
    int m_width = 0;
    int m_height = 0;
    int m_words = 0;
    TBitWords m_bits;
};

// Fills `filled` with the pixels of `mask` connected to the seeds, four or
// eight ways. A word's new bits spread along it at once (an addition and a
// few shifts), on into the words beside it while the stretch goes on, and
// up and down the same word for as long as each row gains bits; the words
// beside are marked for a later look only where the new bits reach pixels
// still to fill. A row is taken whole when it comes up, every
// word marked in it at once: a checkerboard, whose pixels join only through
// corners, then fills in a pass down and a pass up, where taking words one
// by one would grow it by a pixel a time.
class TBitFill {
public:
    TBitFill(const TBitPlane& mask, TBitPlane& filled, bool eight);

    // The pixels of `bits` in word `word` of row y, and everything connected
    // to them; returns how many pixels were newly filled.
    int64_t fill(int y, int word, uint64_t bits);
    // Several seeds, then one drain that fills from all of them.
    void seed(int y, int word, uint64_t bits);
    int64_t drain();

private:
    void visitRow(int y, int seedWord, uint64_t seedBits);
    int growOn(int y, int word, uint64_t extra);
    void grow(int y, int word, uint64_t extra);
    void offerAside(int y, int word, uint64_t grown);
    void chase(int y, int word, uint64_t grown, int dy);
    uint64_t reachFrom(size_t at, int word) const;
    void offer(int y, int word, uint64_t bits);
    int nextMarked(int y, int from) const;
    void unmark(int y, int word);

    const uint64_t* m_mask;
    uint64_t* m_filled;
    int m_words;
    int m_height;
    size_t m_aside; // from a word to the one beside it: the plane's height
    bool m_eight;
    int64_t m_count = 0;
    std::vector<int32_t> m_rows;    // rows to look at again
    std::vector<uint8_t> m_waiting; // one a row: in m_rows
    std::vector<uint64_t> m_marked; // one bit a word: look at it again
};
