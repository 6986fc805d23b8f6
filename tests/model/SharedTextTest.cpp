#include "uSharedText.h"
// The rooms of texts let go are tested past one chunk of their store.
#include "uSharedText_p.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct HeldCase
{
    const char *label;
    QString text;
};

TEST(SharedText, HoldsTheTextAsGiven)
{
    const HeldCase cases[] = {
        {"null", QString()},
        {"empty", u""_s},
        {"guid", u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_s},
        {"not ASCII", u"Kraftstoffmenge \u00b5g \u00e9t\u00e9"_s},
    };
    for (const HeldCase &c : cases) {
        SCOPED_TRACE(c.label);
        const TSharedText held(c.text);
        EXPECT_EQ(held.Text(), c.text);
        EXPECT_EQ(held.Text().isNull(), c.text.isNull());
        // Over a text that differs only in being null or empty.
        TSharedText assigned(c.text.isNull() ? u""_s : QString());
        assigned = c.text;
        EXPECT_EQ(assigned.Text(), c.text);
        EXPECT_EQ(assigned.Text().isNull(), c.text.isNull());
    }
}

TEST(SharedText, EqualTextsAreKeptOnceWhileHeld)
{
    const qsizetype before = TSharedText::KeptCount();
    {
        // Two texts built apart, as two attributes of a file are.
        TSharedText a(u"item-"_s + QString::number(41));
        TSharedText b(u"item-4"_s + u"1"_s);
        EXPECT_EQ(&a.Text(), &b.Text());
        EXPECT_EQ(TSharedText::KeptCount(), before + 1);

        TSharedText copy(a);
        TSharedText moved(std::move(b));
        a = u"other"_s;
        EXPECT_EQ(copy.Text(), u"item-41"_s);
        EXPECT_EQ(moved.Text(), u"item-41"_s);
        EXPECT_EQ(TSharedText::KeptCount(), before + 2);

        copy = copy;
        moved = copy;
        copy.clear();
        EXPECT_TRUE(copy.Text().isNull());
        EXPECT_EQ(moved.Text(), u"item-41"_s);
        moved = TSharedText();
        // The last holder let go: the text is no longer kept, and is kept anew when held again.
        EXPECT_EQ(TSharedText::KeptCount(), before + 1);
        TSharedText again(u"item-41"_s);
        EXPECT_EQ(again.Text(), u"item-41"_s);
        EXPECT_EQ(TSharedText::KeptCount(), before + 2);
    }
    EXPECT_EQ(TSharedText::KeptCount(), before);
}

TEST(SharedText, RecentTextsGiveTheTextAsItIsNow)
{
    const qsizetype before = TSharedText::KeptCount();
    std::vector<char16_t> buffer(u"item-41", u"item-41" + 7);
    {
        const TSharedText::TRecentTexts recent;
        const struct
        {
            const char *label;
            std::function<QString()> make; // a string as it lies now
            QString expected;
        } cases[] = {
            {"a text", [] { return u"item-"_s + QString::number(41); }, u"item-41"_s},
            {"another of the same length", [] { return u"item-"_s + QString::number(42); }, u"item-42"_s},
            {"characters of no string's own",
             [&] { return QString::fromRawData(reinterpret_cast<const QChar *>(buffer.data()), 7); }, u"item-41"_s},
            {"the same characters changed in place",
             [&] {
                 buffer[6] = u'3';
                 return QString::fromRawData(reinterpret_cast<const QChar *>(buffer.data()), 7);
             },
             u"item-43"_s},
            {"null", [] { return QString(); }, QString()},
        };
        std::vector<TSharedText> held;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.label);
            // Given twice over, and once more in the same string.
            const QString text = c.make();
            held.emplace_back(text);
            held.emplace_back(c.make());
            TSharedText again;
            again = text;
            for (const TSharedText *h : {&held[held.size() - 2], &held.back(), &again}) {
                EXPECT_EQ(h->Text(), c.expected);
                EXPECT_EQ(h->Text().isNull(), c.expected.isNull());
            }
            EXPECT_EQ(&held.back().Text(), &again.Text()) << "kept once";
        }
    }
    // Nothing stays held once the holders and the recent texts are gone.
    EXPECT_EQ(TSharedText::KeptCount(), before);
}

// Many texts held, some let go and others held after them, more than a few
// hundred at a time: each holder keeps its own text whatever was let go
// beside it.
TEST(SharedText, TextsHeldAfterOthersWereLetGoKeepTheirOwn)
{
    const qsizetype before = TSharedText::KeptCount();
    const auto text = [](int round, size_t i) { return u"link-%1-%2"_s.arg(round).arg(i); };
    std::vector<TSharedText> held;
    for (size_t i = 0; i < 1500; ++i)
        held.emplace_back(text(0, i));
    // The odd ones let go first and held anew; the even ones replaced in place.
    for (size_t i = 1; i < held.size(); i += 2)
        held[i] = TSharedText();
    for (size_t i = 1; i < held.size(); i += 2)
        held[i] = text(1, i);
    for (size_t i = 0; i < held.size(); i += 2)
        held[i] = text(2, i);
    for (size_t i = 0; i < held.size(); ++i)
        ASSERT_EQ(held[i].Text(), text(i % 2 ? 1 : 2, i)) << i;
    EXPECT_EQ(TSharedText::KeptCount(), before + qsizetype(held.size()));
    held.clear();
    EXPECT_EQ(TSharedText::KeptCount(), before);
}

TEST(SharedText, HoldersOnManyThreadsLeaveNothingBehind)
{
    const qsizetype before = TSharedText::KeptCount();
    const QStringList texts = {u"a"_s, u"b"_s, u"c"_s};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&texts, t] {
            std::vector<TSharedText> held(8);
            for (int i = 0; i < 20000; ++i) {
                TSharedText &slot = held[size_t(i + t) % held.size()];
                if (i % 3 == 0)
                    slot = held[size_t(i * 7) % held.size()];
                else
                    slot = texts[(i + t) % texts.size()];
                ASSERT_TRUE(slot.Text().isEmpty() || texts.contains(slot.Text()));
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(TSharedText::KeptCount(), before);
}

TEST(SharedText, RoomsOfTextsLetGoAreTakenAgain)
{
    // Many more distinct texts over all than a chunk of rooms holds, but
    // only a few held at once on each thread: each reads as it was given,
    // and the rooms let go are taken again instead of new ones.
    const qsizetype before = TSharedText::KeptCount();
    constexpr int kThreads = 4;
    constexpr int kAtOnce = 16;
    constexpr int kTexts = 3 * int(TSharedText::TStore::kChunkSize);
    std::vector<std::set<const QString *>> rooms(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const auto text = [t](int i) { return u"batch-%1-%2"_s.arg(t).arg(i); };
            std::vector<TSharedText> held(kAtOnce);
            for (int i = 0; i < kTexts; ++i) {
                held[size_t(i % kAtOnce)] = text(i);
                rooms[size_t(t)].insert(&held[size_t(i % kAtOnce)].Text());
                for (int j = std::max(0, i - kAtOnce + 1); j <= i; ++j)
                    if (held[size_t(j % kAtOnce)].Text() != text(j))
                        ++wrong;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    std::set<const QString *> all;
    for (const auto &own : rooms)
        all.insert(own.begin(), own.end());
    // A text is held anew before the one it replaces is let go.
    EXPECT_LE(all.size(), size_t(kThreads * (kAtOnce + 1)));
    EXPECT_EQ(TSharedText::KeptCount(), before);
}

} // namespace
