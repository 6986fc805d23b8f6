#pragma once

// Copies of elements as element XML: the clipboard documents ("vykclipboard"
// with one year, one month or a group of modules) and loading such copies
// into new elements of a project. The clipboard itself, the tree and the
// diagram belong to the main window; this is what they share with the
// project browser.

#include <QList>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <memory>

class TElement;
struct TElementClass;
class TElemMonth;
class TElemProject;
class TElemYear;
class TSimpleXml;
class TSimpleXmlElem;

// What a clipboard text holds.
enum class TClipboardKind { None = 0, Modules = 1, Year = 2, Month = 3 };

// The parsed clipboard document and its kind; no document for kind None
// (not XML, another root, no child, another clip type).
struct TClipboardContent
{
    TClipboardContent();
    ~TClipboardContent();
    TClipboardContent(TClipboardContent &&) noexcept;
    TClipboardContent &operator=(TClipboardContent &&) noexcept;

    std::unique_ptr<TSimpleXml> Document;
    TClipboardKind Kind = TClipboardKind::None;
    // The root's "xmlversion"; 1 when it is not a number.
    int Version() const;
    TSimpleXmlElem *Root() const;
};
TClipboardContent ParseClipboardText(const QString &text);

// A class drawn in the diagram: made by a factory, with a picture, and no
// project, year or month (the abstract types have no picture).
bool IsDiagramModuleClass(const TElementClass *elementClass);

// The links among the modules, "<start UID>=<end UID>", the filter that
// keeps a copy's links inside the copy.
QStringList LinkPairsAmong(const QList<TElement *> &modules);
// A "modules" clipboard document of the modules, in list order, each
// linking only as the pairs allow.
QString ModulesClipboardText(const QList<TElement *> &modules, const QStringList &pairs);

// A copied year loaded into a new year of the project (defaults applied),
// given the year code before its defaults are applied again; the project's
// years are sorted.
TElemYear *LoadYearCopy(TElemProject *project, TSimpleXmlElem *copy, int version, int yearCode);
// A copied month loaded into a new month of the year with the period
// number, likewise; the year's months are sorted.
TElemMonth *LoadMonthCopy(TElemYear *year, TSimpleXmlElem *copy, int version, int number);
// The module elements under `parent` loaded as new modules of the month
// (one identifier map, so links among them are kept); the new modules in
// document order. Unknown tags and types without a picture make nothing.
QList<TElement *> LoadModuleCopies(TElemMonth *month, TSimpleXmlElem *parent, int version);
// The module elements a clipboard document offers: the root's children for
// modules, the first "Month" child's children for a month; none otherwise.
TSimpleXmlElem *ModulesOfClipboard(const TClipboardContent &content);

// Moves new modules of the month so that their top left corner lies at the
// smallest xPos of all the month's modules (the new ones included), `gap`
// pixels below the largest yPos.
void PlaceBelowTheMonth(TElemMonth *month, const QList<TElement *> &added, int gap);
// Moves the elements by the offset (xPos and yPos); a position stops at the
// edge of an int.
void MoveElements(const QList<TElement *> &elements, qint64 dx, qint64 dy);
// How far pasted modules move right and down: the grid step times the
// rounded half picture width in grid steps (30 pixels).
int PasteOffset();
