#pragma once

#include "document/SearchMatches.h"
#include "document/TextLoad.h"
#include "platform/FileStamp.h"
#include "text/TextEdit.h"
#include "text/TextStorage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ruvo {

// The document shown in one window. Every property setter notifies its
// subscribers on every assignment, equal values included, and announces the
// change through changed() so that views recompose.
class AppState : public QObject {
    Q_OBJECT

public:
    explicit AppState(QObject *parent = nullptr);
    ~AppState() override;

    // The document's text as its file holds it, shared with the editor.
    const TextStorage &text() const { return m_text; }
    // `edit`, when known, is the one change from the current text: the find
    // bar's matches then follow it without a new search of the whole text.
    void setText(const TextStorage &text, std::optional<TextEdit> edit = std::nullopt);
    void setText(const QString &text) { setText(TextStorage(text)); }
    const std::optional<QUrl> &currentFileURL() const { return m_currentFileURL; }
    void setCurrentFileURL(const std::optional<QUrl> &url);
    bool isPreviewMode() const { return m_isPreviewMode; }
    void setPreviewMode(bool on);
    bool showLineNumbers() const { return m_showLineNumbers; }
    void setShowLineNumbers(bool on);
    bool showSearchBar() const { return m_showSearchBar; }
    void setShowSearchBar(bool on);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int currentMatchIndex() const { return m_currentMatchIndex; }
    void setCurrentMatchIndex(int index);

    // The find bar's matches in the text: none while the bar is hidden. Kept
    // until the text or the search changes, and moved with single edits. The
    // editor and the preview are given the same list.
    QList<MatchRange> matches() const;
    // The current match's position in `matches`: none for an empty list,
    // otherwise currentMatchIndex clamped to the last match (the stored index
    // itself is kept, so it comes back when matches do).
    std::optional<qsizetype> currentMatch(const QList<MatchRange> &matches) const;
    // Moves the current match forward or back, wrapping at either end; with
    // no matches the index stays as it is.
    void selectNextMatch(const QList<MatchRange> &matches);
    void selectPreviousMatch(const QList<MatchRange> &matches);
    bool showAbout() const { return m_showAbout; }
    void setShowAbout(bool on);
    const QString &windowTitle() const { return m_windowTitle; }
    void setWindowTitle(const QString &title);
    bool isDirty() const { return m_isDirty; }
    // While the rest of a large file is being read: the text only grows, and
    // the document can be neither edited nor saved.
    bool isLoading() const { return m_load != nullptr; }
    bool isPrefetchingImages() const { return m_isPrefetchingImages; }
    void setPrefetchingImages(bool on);
    int prefetchCompleted() const { return m_prefetchCompleted; }
    void setPrefetchCompleted(int count);
    int prefetchTotal() const { return m_prefetchTotal; }
    void setPrefetchTotal(int count);
    // The export's image fetch is to stop now (its sheet's Cancel, Escape or close).
    void cancelPrefetch();

    // Plain fields: they notify nobody.
    bool prefetchCancelled = false;
    TextStorage savedText;
    std::optional<FileStamp> diskStamp;
    std::optional<QUrl> defaultSaveDirectory;
    // Shown but never edited or saved (the user guide).
    bool isReadOnly = false;
    // Told of every successful save before didSave is sent; the application
    // lets its configuration store hear of its own files here.
    std::function<void(const QUrl &)> saveListener;

    void updateDirty();
    bool isUntitledAndEmpty() const;
    bool isShowingFile(const QUrl &url) const;
    std::optional<QUrl> documentDirectory() const;
    QString exportBaseName() const;

    // Opening, saving and external changes; `window` is where alerts and
    // panels attach.
    void loadDocument(const TextStorage &text, const QUrl &url);
    void loadDocument(const QString &text, const QUrl &url) { loadDocument(TextStorage(text), url); }
    // The first part of a file whose rest `rest` reads: the text grows, clean
    // all along, to the whole file, whose stamp is then looked at again. A
    // rest that fails leaves the document untitled and empty, and says so
    // through loadFailed.
    void loadDocument(const TextStorage &first, const QUrl &url, std::unique_ptr<TextLoad> rest);
    bool saveToURL(const QUrl &url, QWidget *window = nullptr);
    void saveAs(QWidget *window = nullptr);
    bool confirmSaveChanges(QWidget *window = nullptr);
    void checkForExternalChange(QWidget *window = nullptr);

signals:
    void changed();
    void textChanged(const TextStorage &text);
    void currentFileURLChanged(const std::optional<QUrl> &url);
    void previewModeChanged(bool on);
    void showLineNumbersChanged(bool on);
    void showSearchBarChanged(bool on);
    void searchTextChanged(const QString &text);
    void currentMatchIndexChanged(int index);
    void showAboutChanged(bool on);
    void windowTitleChanged(const QString &title);
    void dirtyChanged(bool dirty);
    void prefetchingImagesChanged(bool on);
    void prefetchCompletedChanged(int count);
    void prefetchTotalChanged(int count);
    void prefetchCancelRequested();
    // Sent after every successful save.
    void didSave(const QUrl &url);
    void loadingChanged(bool loading);
    void loadFailed(const QUrl &url, const QString &reason);

private:
    template <typename T, typename Signal>
    void assign(T &member, const T &value, Signal signal);
    // After a failed save of a titled document: the Save panel in its folder.
    bool saveElsewhere(QWidget *window);
    // Before a save over the current file: false when the file changed on
    // disk since it was last read or written and the user chose to reload it.
    bool keepsOtherAppsChange(QWidget *window);
    // The question about a file another program changed: true for "Reload".
    bool askToReload(QWidget *window);
    void reloadFrom(const TextStorage &disk);
    void setDirty(bool dirty);
    void takeLoadedText(const TextStorage &text);
    void endLoad();

    struct MatchCache {
        TextStorage text;
        QString search;
        QList<MatchRange> matches;
        bool valid = false;
    };

    TextStorage m_text;
    mutable MatchCache m_matchCache;
    std::optional<QUrl> m_currentFileURL;
    bool m_isPreviewMode = false;
    bool m_showLineNumbers = false;
    bool m_showSearchBar = false;
    QString m_searchText;
    int m_currentMatchIndex = 0;
    bool m_showAbout = false;
    QString m_windowTitle = QStringLiteral("untitled");
    bool m_isDirty = false;
    bool m_isPrefetchingImages = false;
    int m_prefetchCompleted = 0;
    int m_prefetchTotal = 0;
    std::unique_ptr<TextLoad> m_load;
};

// The whole file decoded as UTF-8, or nothing after the "Could not open" alert.
std::optional<TextStorage> readTextFile(const QUrl &url, QWidget *window = nullptr);
// A file to open in a window: as readTextFile, but a large file gives only
// its first part at once, with the load of the rest running. On Linux a
// file that does not exist yet in a folder that does gives an empty text:
// opened under its name, it is created by its first Save, as a command line
// such as `ruvo notes.txt` expects.
struct OpenedText {
    TextStorage text;
    std::unique_ptr<TextLoad> rest;
};
std::optional<OpenedText> openTextFile(const QUrl &url, QWidget *window = nullptr);
// The alert of a file that could not be opened, for `reason`.
void alertCouldNotOpen(const QUrl &url, const QString &reason, QWidget *window = nullptr);

} // namespace ruvo
