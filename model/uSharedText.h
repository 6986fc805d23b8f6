#pragma once

// A text held at the cost of one pointer: equal texts are kept once, for
// all that hold them (a value list's GUID is held by thousands of list
// properties), and no text costs nothing.

#include <QString>

#include <atomic>
#include <memory>

class TSharedText
{
public:
    TSharedText() = default;
    TSharedText(const QString &text) { Assign(text); }
    TSharedText(const TSharedText &other) : m_entry(other.m_entry) { Retain(); }
    TSharedText(TSharedText &&other) noexcept : m_entry(other.m_entry) { other.m_entry = nullptr; }
    ~TSharedText() { Release(); }

    TSharedText &operator=(const TSharedText &other);
    TSharedText &operator=(TSharedText &&other) noexcept;
    TSharedText &operator=(const QString &text)
    {
        Assign(text);
        return *this;
    }

    // The text as it was given: a null text stays null, an empty one empty.
    // Inline: the arithmetic reads list values and texts this way.
    const QString &Text() const { return m_entry ? m_entry->text : s_none; }
    operator const QString &() const { return Text(); }
    bool isEmpty() const { return Text().isEmpty(); }
    void clear() { Assign(QString()); }

    // Texts kept now; for tests.
    static qsizetype KeptCount();

    // One kept text and how many hold it.
    struct TEntry
    {
        explicit TEntry(const QString &t) : text(t) {}
        const QString text;
        std::atomic<qsizetype> holders{1};
    };

    // While one lives on a thread, a text given there again in the same
    // string (a value list's GUID, a text of the defaults database) is found
    // without the lock and the search of every kept text: for passes that
    // give the same few texts to many holders. What it holds goes with it.
    class TRecentTexts
    {
    public:
        TRecentTexts();
        ~TRecentTexts();
        TRecentTexts(const TRecentTexts &) = delete;
        TRecentTexts &operator=(const TRecentTexts &) = delete;

    private:
        friend class TSharedText;
        struct TSlot;
        std::unique_ptr<TSlot[]> m_slots;
        TRecentTexts *m_outer;
    };

private:
    void Assign(const QString &text);
    void Retain();
    void Release();

    static constinit inline const QString s_none{};
    TEntry *m_entry = nullptr;
};
