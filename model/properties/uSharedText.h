#pragma once

// A text held at the cost of 4 bytes, its place among the texts kept:
// equal texts are kept once, for all that hold them (a value list's GUID is
// held by thousands of list properties), and no text costs nothing.

#include "uKeptPlaces.h"

#include <QString>

#include <atomic>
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
    // Inline: the arithmetic reads list values and texts this way. Place 0
    // holds the null text.
    const QString &Text() const { return s_rooms[m_place].text; }
    operator const QString &() const { return Text(); }
    bool isEmpty() const { return Text().isEmpty(); }
    void clear() { Assign(QString()); }

    // Texts kept now; for tests.
    static qsizetype KeptCount();

    // One kept text, how many hold it and its own place. Only the store
    // writes it, and only while no one holds it.
    struct TEntry
    {
        QString text;
        std::atomic<quint32> holders{0};
        quint32 place = 0;
    };
    static constexpr quint32 kChunkSize = 4096;
    using TRooms = TKeptRooms<TEntry, kChunkSize, 4096>;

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

    static TRooms s_rooms;
    quint32 m_place = 0;
};
