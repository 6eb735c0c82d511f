/*
 * Maps anonymous memory for one arena and gives it back. The constructor rounds the request up to
 * whole pages and cuts the mapping to that; trim shortens it from the end, and the destructor
 * unmaps the rest. Those two rely on m_bytes matching what is still mapped.
 */
#include "text/TextArena.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace ruvo {

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

size_t roundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

size_t pageSize()
{
    static const size_t size = size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

TextArena::TextArena(size_t size)
{
    // Huge pages need an aligned start and whole huge pages: map one more,
    // then cut to it. What goes unused is trimmed, and never touched.
    const bool huge = size >= kHugePage;
    const size_t bytes = roundUp(std::max<size_t>(size, 1), huge ? kHugePage : pageSize());
    // A 3 MiB request makes bytes 4 MiB and maps 6 MiB, so an aligned 4 MiB lies inside wherever
    // the mapping starts.
    const size_t mapped = huge ? bytes + kHugePage : bytes;
    void *address = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        throw std::bad_alloc();
    char *base = static_cast<char *>(address);
    if (huge) {
        char *aligned = reinterpret_cast<char *>(roundUp(reinterpret_cast<size_t>(base), kHugePage));
        if (aligned > base)
            ::munmap(base, size_t(aligned - base));
        if (base + mapped > aligned + bytes)
            ::munmap(aligned + bytes, size_t(base + mapped - (aligned + bytes)));
        base = aligned;
#ifdef MADV_HUGEPAGE
        ::madvise(base, bytes, MADV_HUGEPAGE);
#endif
    }
    m_base = base;
    m_bytes = bytes;
}

TextArena::~TextArena()
{
    // After trim(0) nothing is left mapped, and munmap rejects a zero length.
    if (m_bytes > 0)
        ::munmap(m_base, m_bytes);
}

void TextArena::trim(size_t used)
{
    const size_t keep = roundUp(used, pageSize());
    if (keep >= m_bytes)
        return;
    ::munmap(static_cast<char *>(m_base) + keep, m_bytes - keep);
    m_bytes = keep;
}

} // namespace ruvo
