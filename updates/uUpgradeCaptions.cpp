/*
 * Holds a fixed table of caption keys, each with a French and an English text, for the update
 * wizard and the proxy dialog. It gives three read-only ways into that table: the whole table as a
 * span, the row for a key, and the English text for a key with a fallback. Every field is a
 * QStringView over a string literal, so the rows and their texts live for the whole program and
 * the table itself never allocates. Lookups scan the rows in source order, so if a key appeared
 * twice (ignoring case), only its first row would ever be found.
 */
#include "uUpgradeCaptions.h"

namespace {

// Typos and spacing are the texts as published; keep them.
constexpr TUpgradeTradRec kTable[] = {
    {u"NoUpdateAvaible", u"Vous avez déjà la dernière version disponible.",
     u"You allready have the most up to date version."},
    {u"NetworkFailure", u"Une erreur est survenue lors de la connexion au serveur de mise à jour",
     u"There was an error while connecting to the upgrade server"},
    {u"ErrorWebserver", u"Le serveur de mise à jour a répondue avec l'erreur:",
     u"The update server respond with the error:"},
    {u"ErrorNetwork", u"votre système a raporté l'erreur réseau:", u"Your system report a network error:"},
    {u"NetworkFailureProxy",
     u"Si vous êtes vraiment connecté à Internet, vous avez certainement un proxy ou un pare-feu "
     u"empêchant ce logiciel d'accéder à Internet.",
     u"If you are connected to Internet, you certainly have a proxy or a firewall preventing this "
     u"software to access the Internet."},
    {u"ContactYourNetAdmin", u"Contactez votre gestionaire du réseau informatique.",
     u"Please contact your network administrator."},
    {u"NetworkProtocolAndPort", u"Le protocole utilisé par cette connexion est le protocole HTTP sur le port 80.",
     u"The protocol used for this connextion is HTTP on port 80."},
    {u"UpdateDisableBuild", u"pas disponible, vous devez d'abord utilisé les mise à jour précédante",
     u"you must use prior upgrade first"},
    {u"UnableToUpgrade", u"Impossible d'executer la mise à jour:", u"Unable to execute upgrade:"},
    {u"UnableToUpgrade2",
     u"Impossible d'executer la mise à jour: quittez l'application et executez update dans le "
     u"dossier d'installation de l'application",
     u"Unable to execute upgrade: please quit the application and execute update located in the "
     u"install folde of this application"},
    {u"UpgradeNotVerified",
     u"La mise à jour téléchargée n'a pas pu être vérifiée. Elle a été supprimée et rien n'a été installé.",
     u"The downloaded upgrade could not be verified. It has been deleted and nothing was installed."},
    {u"UpgradeNotSized",
     u"Cette mise à jour ne peut pas être vérifiée : son entrée dans la liste des mises à jour n'indique pas la "
     u"taille du paquet. Rien n'a été téléchargé.",
     u"This upgrade cannot be verified: its entry in the upgrades list does not state the size of its package. "
     u"Nothing was downloaded."},
    {u"UpgradeTooLarge",
     u"Cette mise à jour n'est pas téléchargée : son entrée dans la liste des mises à jour indique un paquet plus "
     u"grand que tout paquet que ce logiciel décompresse (512 Mo). Rien n'a été téléchargé.",
     u"This upgrade is not downloaded: its entry in the upgrades list states a package larger than any package this "
     u"software unpacks (512 MiB). Nothing was downloaded."},
    {u"UpgradeOlderVersion",
     u"La version choisie n'est pas plus récente que celle que vous utilisez : l'installer remplacerait ce logiciel "
     u"par une version plus ancienne.\r\n\r\nVoulez-vous vraiment installer une version plus ancienne ?",
     u"The version you chose is not newer than the one you are running: installing it would replace this software "
     u"with an older version.\r\n\r\nDo you really want to install an older version?"},
    {u"UpgradeNoUpdater",
     u"Impossible d'executer la mise à jour: le paquet ne contient pas de programme de mise à jour.",
     u"Unable to execute upgrade: the package contains no updater."},
    {u"UpgradeListUnreadable", u"La liste des mises à jour envoyée par le serveur est illisible.",
     u"The upgrades list sent by the server could not be read."},
    {u"UpgradeListRefused",
     u"La liste des mises à jour n'a pas été retenue : rien de ce qu'elle propose n'est affiché.",
     u"The upgrades list was not accepted, so nothing it offers is shown."},
    {u"UpgradeConclusion", u"Le programme va maintenant redémarrer afin d'effectuer la mise à jour.",
     u"This application will now be restarted in order to be upgraded."},
    {u"fmUpgrade_caption", u"Mise à jour du logiciel", u"Check for updates"},
    {u"ckShowBeta", u"Afficher les versions Béta", u"Show beta version"},
    {u"ckShowAllUpgrades", u"Voir toute les mises à jour", u"See all updates"},
    {u"ProxyParams", u"Paramètres proxy", u"Proxy parameters"},
    {u"meIntroUpgrade",
     u"Cet écran vous permet de verifier l'existance d'une mise à jour de votre logiciel puis le cas "
     u"échéantde la télécharger et de l'effectuer.\r\n\r\nNous vous recommendons de faire une copie de "
     u"sécurité de la version actuel.",
     u"with this form, you can check for new upgrades for your software. And then, if there are, "
     u"download one.\r\n\r\nWe recommend you to make a backup of your current version."},
    {u"reConclusion", u"", u""},
    {u"PageNOfN", u"Page %d sur %d", u"Page %d of %d"},
    {u"NextStep", u"Etape Suivante:", u"Next stage:"},
    {u"PreviousStep", u"Etape précedente:", u"Back stage:"},
    {u"Back", u"< &Précedante", u"< &Back"},
    {u"Cancel", u"Annuler", u"Cancel"},
    {u"Finish", u"&Terminer", u"Close"},
    {u"Help", u"&Aide", u"&Help"},
    {u"Last", u"&Dernière page", u"&Last page"},
    {u"Next", u"&Suivante >", u"&Next >"},
    {u"Start", u"&Première page", u"&First page"},
    {u"wpWelcomeUpgrade_caption", u"Introduction", u"Introduction"},
    {u"wpWelcomeUpgrade_Htitle", u"Mise à jour du logiciel", u"Check for updates"},
    {u"wpWelcomeUpgrade_Hsubtitle", u"Veuillez lire avec attention cette introduction",
     u"Please read this introduction attentively."},
    {u"wpVerifUpgrade_caption", u"Selection d'une mise à jour", u"Select the update"},
    {u"wpVerifUpgrade_Hsubtitle",
     u"Selectionnez ci-dessous la mise à jour que vous voulez effectuer. Les mise à jour les plus "
     u"récente comprennent les précédantes.",
     u"Select here the update you want. The most recent updates contain the older versions"},
    {u"wpVerifUpgrade_Htitle", u"Recheche et choix des mise à jour", u"Search and selection of an update"},
    {u"wpFinishUpgrade_caption", u"Fin de la mise à jour", u"End of update"},
    {u"wpFinishUpgrade_Htitle", u"Fin de la mise à jour", u"End of update"},
    {u"wpFinishUpgrade_Hsubtitle",
     u"Encore une fois, nous tenons a vous remercier pour l'utilisation de notre logiciel.",
     u"Thanks again for using our software."},
    {u"fmProxyParams_caption", u"Paramètres du Proxy", u"Proxy parameters"},
    {u"Ok", u"&Ok", u"&ok"},
    {u"ProxyAuthentification", u"Paramètres d'autorisation", u"Authentification parameters"},
    {u"ProxyServername", u"Nom du serveur", u"Server name"},
    {u"ProxyPort", u"Port du serveur", u"Server port"},
    {u"Username", u"Identifiant", u"Username"},
    {u"Password", u"Mot de passe", u"Password"},
};

} // namespace

// The span covers the whole array in declaration order, and its length follows the array, so
// adding a row above needs no change here.
std::span<const TUpgradeTradRec> UpgradeTradTable()
{
    // The array converts to the span implicitly, and because the array has static storage, the
    // span stays valid for the program's life.
    return kTable;
}

// Walks the rows one by one from the top and stops at the first match, so each call costs up to
// one pass over the table.
const TUpgradeTradRec *FindUpgradeTrad(QStringView key)
{
    for (const TUpgradeTradRec &row : kTable) {
        // QStringView::compare returns 0 on equality, and with Qt::CaseInsensitive the keys
        // "CANCEL" and "cancel" both find the row keyed "Cancel".
        if (row.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &row;
    }
    // Callers must test for nullptr before using the row, because a key missing from the table
    // returns nothing.
    return nullptr;
}

// As an example, UpgradeEnglishText("next", "&Suivante >") finds the row "Next" and returns "&Next
// >", while an unknown key returns `current` unchanged.
QString UpgradeEnglishText(const QString &key, const QString &current)
{
    // The QString key converts to a QStringView for the search without being copied.
    const TUpgradeTradRec *row = FindUpgradeTrad(key);
    // toString copies the view into a new QString. A row whose English text is empty, such as
    // "reConclusion", yields an empty string rather than `current`. Texts with placeholders, such
    // as "Page %d of %d", come back with the placeholders unfilled.
    return row ? row->English.toString() : current;
}
