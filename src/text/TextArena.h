#pragma once

#include <QtGlobal>

namespace ruvo {

// Memory for a loaded text, in UTF-16 units: one anonymous mapping in huge
// pages where the system gives them. Thousands of separately allocated
// chunks would each fault their own small pages in, and a page fault is
// dear. Chunks view the arena and keep it alive.
class TextArena {
public:
    explicit TextArena(qsizetype capacity);
    ~TextArena();
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    char16_t *units() const { return m_base; }
    qsizetype capacity() const { return qsizetype(m_bytes / sizeof(char16_t)); }
    // Gives the pages past the first `used` units back to the system.
    void trim(qsizetype used);

private:
    char16_t *m_base = nullptr;
    size_t m_bytes = 0;
};

} // namespace ruvo
