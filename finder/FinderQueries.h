#pragma once

#include <QString>

// Every query the finder runs, word for word. `types` is the product type condition
// (qsg::AndCatProductType); the group keys joined into the guide's texts are whole numbers.
namespace finder {

// ---- quick selection guide: the lists as the guide defines them --------------------------------

// The start list: every input title with a matching combination of the part tables.
QString StartSql(const QString& types);
// The columns and joins the function, output and product lists share.
QString GuideBaseSql();
QString FunctionsSql(const QString& input, const QString& types);
QString OutputsSql(const QString& input, const QString& function, const QString& types);
QString ProductsSql(const QString& input, const QString& function, const QString& output,
                    const QString& types);

// ---- quick selection guide: one row per title ---------------------------------------------------
// The lists above show one row per title, while their queries give one row per combination of
// part and classifications (hundreds of thousands on a large catalogue). These read the titles
// alone, each kept when any part matches (a semi-join); the guide takes their rows when they
// give the same list (see qsg::OpenTitles and qsg::OpenGroupTitles).

// The input titles with any matching part (Title, FunGrp).
QString StartTitlesSql(const QString& types);
// Whether a classification table holds a row without a group: the groups below are then
// incomplete. `table` is CatIn, CatFun or CatOut.
QString UngroupedRowsSql(const QString& table);
// One group of a classification table: its least and greatest title, compared exactly (Title,
// LastTitle), and whether any of its rows lacks a title (Untitled). Bound: the group, thrice.
QString GroupTitlesSql(const QString& table);
// The function groups with a matching part for an input (bound), each with the group's titles
// as GroupTitlesSql gives them (the group and least title named InFF and InFun, as in
// FunctionsSql), in the function list's title order.
QString FunctionGroupsSql(const QString& types);
// The output groups with a matching part for an input and a function (bound in that order),
// likewise (OutFF and OutFun).
QString OutputGroupsSql(const QString& types);

// The product list's rows read from the chosen function's parts: the classification tables
// joined in a fixed order (CatFun, CatIn, CatOut, then ObParts and ObPartsCat), each step
// through the (Item, FunGrp) index. The rows are ProductsSql's; those whose sort keys tie may
// come in another order, so each row also carries the sort keys ProductsSql's columns lack
// (TieBoxStock, TieProdGrp, TieSort) for qsg::OpenProducts to check.
QString ProductsByFunctionSql(const QString& input, const QString& function, const QString& output,
                              const QString& types);
// The same rows read from the parts all three chosen groups hold: each group's part numbers read
// in order through the (FunGrp, Item) index of its classification and merged, then only those
// parts' part and category rows and classifications joined in a fixed order.
QString ProductsByGroupsSql(const QString& input, const QString& function, const QString& output,
                            const QString& types);
// The same rows read from the parts the three chosen groups share as the guide's kept group
// lists give them: their part numbers bound as a JSON array of texts (one text for each part
// number compared without letter case), then the same joins.
QString ProductsOfPartsSql(const QString& input, const QString& function, const QString& output,
                           const QString& types);
// How many of the (FunGrp, Item) indexes ProductsByGroupsSql reads the catalogue has (Found);
// an older catalogue lacks them.
QString GroupItemIndexesSql();

// ---- text search and part detail --------------------------------------------------------------

// The text search; the typed text is bound twice and found literally.
QString TextSearchSql();
// The same rows unsorted: in the order of the query plan (see SingleSearchRows).
QString TextSearchUnsortedSql();
// A part's price line and wizard records; the part number is bound.
QString PartDetailSql();

}  // namespace finder
