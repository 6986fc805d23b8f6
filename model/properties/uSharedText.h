#pragma once

// A text held at the cost of 4 bytes, its place among the texts kept:
// equal texts are kept once, for all that hold them (a value list's GUID is
// held by thousands of list properties), and no text costs nothing.

#include <QString>

#include <memory>
#include <utility>

class TSharedText
{
public:
    TSharedText() = default;
    TSharedText(const QString &text) { Assign(text); }
    TSharedText(const TSharedText &other) : m_place(other.m_place) { Retain(); }
    TSharedText(TSharedText &&other) noexcept : m_place(std::exchange(other.m_place, 0)) {}
    ~TSharedText() { Release(); }

    TSharedText &operator=(const TSharedText &other);
    TSharedText &operator=(TSharedText &&other) noexcept;
    TSharedText &operator=(const QString &text)
    {
        Assign(text);
        return *this;
    }

    // The text as it was given: a null text stays null, an empty one empty.
    const QString &Text() const;
    operator const QString &() const { return Text(); }
    bool isEmpty() const { return Text().isEmpty(); }
    void clear() { Assign(QString()); }

    // Texts kept now; for tests.
    static qsizetype KeptCount();

    // Where the texts are kept (uSharedText_p.h).
    struct TStore;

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

    quint32 m_place = 0;
};
