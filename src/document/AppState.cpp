#include "document/AppState.h"

#include "platform/FileURL.h"

namespace ruvo {

AppState::AppState(QObject *parent)
    : QObject(parent)
{
}

AppState::~AppState() = default;

// Stores the value, then notifies; subscribers see the new value in place.
template <typename T, typename Signal>
void AppState::assign(T &member, const T &value, Signal signal)
{
    member = value;
    emit(this->*signal)(member);
    emit changed();
}

void AppState::setText(const TextStorage &text, std::optional<TextEdit> edit)
{
    // Matches of the text being replaced follow a single known edit.
    if (m_matchCache.valid && edit && m_showSearchBar && m_matchCache.search == m_searchText
        && m_matchCache.text.isSameAs(m_text)) {
        m_matchCache.matches = updateMatches(m_matchCache.matches, text, edit->position, edit->removed, edit->added,
                                             m_searchText);
        m_matchCache.text = text;
    } else if (!m_matchCache.text.isSameAs(text)) {
        m_matchCache = {};
    }
    // The cache has to be dealt with before this, as the test above compares it with the text
    // about to be replaced. updateDirty has to come after, because it reads the new m_text;
    // textChanged therefore goes out while isDirty still holds the earlier answer.
    assign(m_text, text, &AppState::textChanged);
    updateDirty();
}

void AppState::setCurrentFileURL(const std::optional<QUrl> &url) { assign(m_currentFileURL, url, &AppState::currentFileURLChanged); }
void AppState::setPreviewMode(bool on) { assign(m_isPreviewMode, on, &AppState::previewModeChanged); }
void AppState::setShowLineNumbers(bool on) { assign(m_showLineNumbers, on, &AppState::showLineNumbersChanged); }
void AppState::setShowSearchBar(bool on) { assign(m_showSearchBar, on, &AppState::showSearchBarChanged); }
void AppState::setCurrentMatchIndex(int index) { assign(m_currentMatchIndex, index, &AppState::currentMatchIndexChanged); }
void AppState::setShowAbout(bool on) { assign(m_showAbout, on, &AppState::showAboutChanged); }
void AppState::setWindowTitle(const QString &title) { assign(m_windowTitle, title, &AppState::windowTitleChanged); }
void AppState::setPrefetchingImages(bool on) { assign(m_isPrefetchingImages, on, &AppState::prefetchingImagesChanged); }
void AppState::setPrefetchCompleted(int count) { assign(m_prefetchCompleted, count, &AppState::prefetchCompletedChanged); }
void AppState::setPrefetchTotal(int count) { assign(m_prefetchTotal, count, &AppState::prefetchTotalChanged); }

void AppState::cancelPrefetch()
{
    prefetchCancelled = true;
    emit prefetchCancelRequested();
}
void AppState::setDirty(bool dirty) { assign(m_isDirty, dirty, &AppState::dirtyChanged); }

void AppState::setSearchText(const QString &text)
{
    // Compared first, since assign overwrites the old search text.
    const bool different = text != m_searchText;
    assign(m_searchText, text, &AppState::searchTextChanged);
    // A new search starts at its first match; the same string keeps the place.
    if (different)
        setCurrentMatchIndex(0);
}

QList<MatchRange> AppState::matches() const
{
    if (!m_showSearchBar)
        return {};
    // Text and search are both part of the key, so setSearchText need not clear anything. The
    // cache is mutable because this const method fills it.
    if (!m_matchCache.valid || !m_matchCache.text.isSameAs(m_text) || m_matchCache.search != m_searchText)
        m_matchCache = {m_text, m_searchText, findMatches(m_text, m_searchText), true};
    return m_matchCache.matches;
}

std::optional<qsizetype> AppState::currentMatch(const QList<MatchRange> &matches) const
{
    // The qualifier reaches the free function, which the member of the same name would otherwise
    // hide.
    return ruvo::currentMatch(matches.size(), m_currentMatchIndex);
}

void AppState::selectNextMatch(const QList<MatchRange> &matches)
{
    if (!matches.isEmpty())
        setCurrentMatchIndex(int(ruvo::selectNextMatch(matches.size(), m_currentMatchIndex)));
}

void AppState::selectPreviousMatch(const QList<MatchRange> &matches)
{
    if (!matches.isEmpty())
        setCurrentMatchIndex(int(ruvo::selectPreviousMatch(matches.size(), m_currentMatchIndex)));
}

// savedText is a plain field that notifies nobody, so code that changes it has to call this
// afterwards.
void AppState::updateDirty()
{
    const bool dirty = m_text != savedText;
    // assign notifies even for an equal value, so without this test each setText would also send
    // dirtyChanged and a second changed().
    if (dirty != m_isDirty)
        setDirty(dirty);
}

bool AppState::isUntitledAndEmpty() const
{
    return !m_currentFileURL && m_text.isEmpty();
}

bool AppState::isShowingFile(const QUrl &url) const
{
    // An untitled document matches no URL.
    return m_currentFileURL && sameFile(*m_currentFileURL, url);
}

std::optional<QUrl> AppState::documentDirectory() const
{
    if (!m_currentFileURL)
        return std::nullopt;
    return deletingLastPathComponent(*m_currentFileURL);
}

QString AppState::exportBaseName() const
{
    if (!m_currentFileURL)
        return QStringLiteral("untitled");
    return deletingPathExtension(lastPathComponent(*m_currentFileURL));
}

} // namespace ruvo
