#pragma once

#include <cstddef>

namespace ruvo {

// Memory for a loaded text and its line index: one anonymous mapping in huge
// pages where the system gives them. Thousands of separately allocated
// chunks would each fault their own small pages in, and a page fault is
// dear. Chunks view the arena and keep it alive.
class TextArena {
public:
    explicit TextArena(size_t bytes);
    ~TextArena();
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    void *data() const { return m_base; }
    size_t size() const { return m_bytes; }
    // Gives the pages past the first `used` bytes back to the system.
    void trim(size_t used);

private:
    void *m_base = nullptr;
    size_t m_bytes = 0;
};

} // namespace ruvo
