#pragma once

// Private storage layout of the shared texts: the rooms they are kept in.
// Not to be included outside the model's own units.

#include "uSharedText.h"

#include "uKeptPlaces.h"

#include <atomic>

// The kept texts in rooms that never move, found by the 4-byte place a
// holder keeps. Hand-made rather than a QHash of interned QStrings: a
// holder of one of those would pay a pointer, twice the place.
struct TSharedText::TStore
{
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
    // Place 0 holds the null text.
    static TRooms s_rooms;

    // Inline: the properties read list values and texts this way.
    static const QString &Text(const TSharedText &shared) { return s_rooms[shared.m_place].text; }
};
