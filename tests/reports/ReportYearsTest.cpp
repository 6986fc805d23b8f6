// The years the report wizards offer, for dates on either side of the
// rules: at least to 2011, the half year after 2011, next year's last.

#include "uReportYears.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportYears, FromTwoThousandEightToNextYearWithTheHalfYear)
{
    const struct
    {
        QDate today;
        int lastCode;
        int count;
    } cases[] = {
        {QDate(2009, 6, 1), 20115, 5},   // at least to 2011 (and its half year)
        {QDate(2011, 12, 31), 20120, 6}, // next year
        {QDate(2024, 2, 10), 20250, 19},
    };
    for (const auto &c : cases) {
        const TComboItems items = ReportYearItems(c.today);
        ASSERT_EQ(items.size(), c.count) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(items.first().Object, 20080);
        EXPECT_EQ(items.last().Object, c.lastCode);
        EXPECT_EQ(items.at(3).Object, 20110);
        EXPECT_EQ(items.at(4).Object, 20115) << "the half year right after 2011";
        for (int i = 5; i < items.size(); ++i)
            EXPECT_EQ(items.at(i).Object, 20110 + 10 * (i - 4));
    }
    // Titles are the years' titles under the scheme in force (UK without a data module).
    EXPECT_TRUE(ReportYearItems(QDate(2024, 1, 1)).at(4).Text.startsWith(QStringLiteral("Year 4.5: ")));

    // Nothing chosen yet: the year of the month before today.
    EXPECT_EQ(DefaultReportYearCode(QDate(2015, 5, 10)), 20150);
    EXPECT_EQ(DefaultReportYearCode(QDate(2015, 4, 10)), 20140); // March: the UK year began in April 2014
    EXPECT_EQ(DefaultReportYearCode(QDate(2012, 1, 15)), 20115); // December 2011: the half year
}

} // namespace
