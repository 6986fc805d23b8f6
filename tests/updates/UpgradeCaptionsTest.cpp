/*
 * Checks the caption table behind the upgrade dialogs: UpgradeEnglishText turns a control's key
 * and French design text into the English text to show, finding the key through FindUpgradeTrad
 * without regard to letter case, and keeps the design text for keys the table lacks. Each key must
 * have a single row, and long texts keep CR LF breaks.
 */
#include "uUpgradeCaptions.h"

#include <gtest/gtest.h>

namespace {

TEST(UpgradeCaptions, TheProxyDialogReadsItsEnglishTextsFromTheTable)
{
    // The dialog's keys with its own French design texts and the English
    // texts it must show.
    struct Case
    {
        const char *key;
        const char *french;
        const char *english;
    };
    const Case cases[] = {
        {"fmProxyParams_caption", "Param\xC3\xA8tres du Proxy", "Proxy parameters"},
        {"Cancel", "&Annuler", "Cancel"},
        {"Ok", "&Ok", "&ok"},
        {"ProxyAuthentification", "Param\xC3\xA8tres d'autorisation", "Authentification parameters"},
        {"ProxyServername", "Nom du serveur", "Server name"},
        {"ProxyPort", "Port du serveur", "Server port"},
        {"Username", "Identifiant", "Username"},
        {"Password", "Mot de passe", "Password"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Every expected text differs from the French passed in, so a pass shows the result came
        // from the table rather than from the design text.
        EXPECT_EQ(UpgradeEnglishText(QString::fromLatin1(c.key), QString::fromUtf8(c.french)),
                  QString::fromUtf8(c.english));
    }
    EXPECT_EQ(FindUpgradeTrad(u"ProxyAuthentification")->French, QString::fromUtf8(cases[3].french))
        << "the accents survive the source's encoding";
}

TEST(UpgradeCaptions, LooksUpKeysIgnoringCaseAndKeepsTheTextOfUnknownOnes)
{
    EXPECT_EQ(UpgradeEnglishText(QStringLiteral("FMUPGRADE_caption"), QStringLiteral("x")),
              QStringLiteral("Check for updates"));
    EXPECT_EQ(UpgradeEnglishText(QStringLiteral("NoSuchKey"), QStringLiteral("as designed")),
              QStringLiteral("as designed"));
    EXPECT_EQ(UpgradeEnglishText(QString(), QStringLiteral("as designed")), QStringLiteral("as designed"));
    EXPECT_EQ(UpgradeEnglishText(QStringLiteral("reConclusion"), QStringLiteral("as designed")), QString())
        << "a key of the table with an empty text empties the control";
}

TEST(UpgradeCaptions, EveryKeyIsFoundAndTheTextsAreWhole)
{
    // A second row of a key, in any case, would never be found.
    for (const TUpgradeTradRec &row : UpgradeTradTable())
        EXPECT_EQ(FindUpgradeTrad(row.Key), &row) << row.Key.toString().toStdString();
    // Line breaks are CR LF pairs, as the message boxes show them.
    const TUpgradeTradRec *intro = FindUpgradeTrad(u"meIntroUpgrade");
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(
        intro->English.endsWith(u"download one.\r\n\r\nWe recommend you to make a backup of your current version."));
    EXPECT_EQ(intro->French.count(u"\r\n\r\n"), 1);
    // With exactly one blank-line pair and two LFs in all, both LFs sit in that pair, so the
    // French text has no other break and no lone LF.
    EXPECT_EQ(intro->French.count(u'\n'), 2);
}

} // namespace
