#include "finder/FinderQueries.h"

namespace finder {

namespace {

QString GuideOrderBy() {
    return QStringLiteral(
        " ORDER BY CatIn.Title, CatFun.Title, "
        "CatOut.Title, ObPartsCat.ProdType, "
        "ObParts.BoxStock, ObParts.ProdGrp, "
        "ObPartsCat.Sort;");
}

}  // namespace

QString StartSql(const QString& types) {
    return QStringLiteral(
               "SELECT "
               "CatProdSearchTilles.Title, "
               "CatProdSearchTilles.FunGrp, "
               "CatIn.FunGrp AS InFG, CatIn.Title AS Input, "
               "CatFun.FunGrp AS InFF, CatFun.Title AS InFun, "
               "CatOut.FunGrp AS OutFF, CatOut.Title AS OutFun, "
               "ObParts.Item, ObParts.Description AS [Desc], "
               "ObPartsCat.ProdType as PT  "
               "FROM ((((ObParts "
               "INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase) "
               "INNER JOIN CatFun ON ObParts.Item = CatFun.Item) "
               "INNER JOIN CatIn ON ObParts.Item = CatIn.Item) "
               "INNER JOIN CatOut ON ObParts.Item = CatOut.Item) "
               "INNER JOIN CatProdSearchTilles ON CatIn.FunGrp = CatProdSearchTilles.FunGrp "
               "WHERE CatProdSearchTilles.Typ = 'I'") +
           types + QStringLiteral(" ORDER BY CatProdSearchTilles.Title;");
}

QString GuideBaseSql() {
    return QStringLiteral(
        "SELECT CatIn.FunGrp AS InFG, CatIn.Title AS Input, "
        "CatFun.FunGrp AS InFF, CatFun.Title AS InFun, "
        "CatOut.FunGrp AS OutFF, CatOut.Title AS OutFun, "
        "ObParts.Item, ObParts.Description AS [Desc], "
        "ObPartsCat.ProdType as PT  "
        "FROM (((ObParts "
        "INNER JOIN ObPartsCat "
        "ON ObParts.ItemBase = ObPartsCat.ItemBase) "
        "INNER JOIN CatFun ON ObParts.Item = CatFun.Item) "
        "INNER JOIN CatIn ON ObParts.Item = CatIn.Item) "
        "INNER JOIN CatOut ON ObParts.Item = CatOut.Item ");
}

QString FunctionsSql(const QString& input, const QString& types) {
    return GuideBaseSql() + QStringLiteral("WHERE CatIn.FunGrp = ") + input + types +
           GuideOrderBy();
}

QString OutputsSql(const QString& input, const QString& function, const QString& types) {
    return GuideBaseSql() + QStringLiteral("Where (((CatIn.FunGrp) = ") + input +
           QStringLiteral(") ") + types + QStringLiteral("AND ((CatFun.FunGrp) = ") + function +
           QStringLiteral("))") + GuideOrderBy();
}

QString ProductsSql(const QString& input, const QString& function, const QString& output,
                    const QString& types) {
    return GuideBaseSql() + QStringLiteral("Where ((CatIn.FunGrp = ") + input +
           QStringLiteral(") ") + types + QStringLiteral("AND (CatFun.FunGrp = ") + function +
           QStringLiteral(") ") + QStringLiteral("AND (CatOut.FunGrp = ") + output +
           QStringLiteral(")) ") +
           QStringLiteral(
               "ORDER BY CatIn.Title, CatFun.Title,"
               " CatOut.Title, ObPartsCat.ProdType,"
               " ObParts.BoxStock, ObParts.ProdGrp,"
               " ObPartsCat.Sort;");
}

namespace {

// The product list's columns and the sort keys its tie check reads.
QString ProductColumns() {
    return QStringLiteral(
        "SELECT CatIn.FunGrp AS InFG, CatIn.Title AS Input, "
        "CatFun.FunGrp AS InFF, CatFun.Title AS InFun, "
        "CatOut.FunGrp AS OutFF, CatOut.Title AS OutFun, "
        "ObParts.Item, ObParts.Description AS [Desc], "
        "ObPartsCat.ProdType as PT, ObParts.BoxStock AS TieBoxStock, "
        "ObParts.ProdGrp AS TieProdGrp, ObPartsCat.Sort AS TieSort ");
}

// From a chosen function's part (CatFun) to its other classifications, the part and its
// category, each step through an index on the part number.
QString ProductSteps(const QString& input, const QString& function, const QString& output) {
    return QStringLiteral(
               "CatFun.FunGrp = %2 AND CatIn.Item = CatFun.Item AND CatIn.FunGrp = %1 "
               "AND CatOut.Item = CatFun.Item AND CatOut.FunGrp = %3 "
               "AND ObParts.Item = CatFun.Item "
               "AND ObParts.ItemBase = ObPartsCat.ItemBase ")
        .arg(input, function, output);
}

QString ProductOrderBy() {
    return QStringLiteral(
        " ORDER BY CatIn.Title, CatFun.Title,"
        " CatOut.Title, ObPartsCat.ProdType,"
        " ObParts.BoxStock, ObParts.ProdGrp,"
        " ObPartsCat.Sort;");
}

}  // namespace

QString ProductsByFunctionSql(const QString& input, const QString& function, const QString& output,
                              const QString& types) {
    return ProductColumns() +
           QStringLiteral(
               "FROM CatFun CROSS JOIN CatIn CROSS JOIN CatOut CROSS JOIN ObParts "
               "CROSS JOIN ObPartsCat WHERE ") +
           ProductSteps(input, function, output) + types + ProductOrderBy();
}

QString ProductsByGroupsSql(const QString& input, const QString& function, const QString& output,
                            const QString& types) {
    // The part numbers come from each group's index in the order of its (FunGrp, Item) index, so
    // that SQLite merges the three reads rather than building a temporary tree of each: the
    // ORDER BY asks for that order, and the LIMIT keeps SQLite from dropping an ORDER BY of a
    // subquery. The part numbers compare without letter case, as every join of the guide does:
    // each part is found once, and the steps after it find all of its rows. The part and its
    // category come first, so that the product types leave out a part before its three
    // classifications are read.
    return ProductColumns() +
           QStringLiteral(
               "FROM (SELECT CatIn.Item AS Item FROM CatIn WHERE CatIn.FunGrp = %1 "
               "INTERSECT SELECT CatFun.Item FROM CatFun WHERE CatFun.FunGrp = %2 "
               "INTERSECT SELECT CatOut.Item FROM CatOut WHERE CatOut.FunGrp = %3 "
               "ORDER BY 1 LIMIT -1) AS Parts "
               "CROSS JOIN ObParts CROSS JOIN ObPartsCat CROSS JOIN CatFun CROSS JOIN CatIn "
               "CROSS JOIN CatOut WHERE ObParts.Item = Parts.Item AND CatFun.Item = Parts.Item "
               "AND ")
               .arg(input, function, output) +
           ProductSteps(input, function, output) + types + ProductOrderBy();
}

QString ProductsOfPartsSql(const QString& input, const QString& function, const QString& output,
                           const QString& types) {
    // The part numbers (bound, a JSON array of texts) compare without letter case through the
    // part tables' columns, which stand on the left of each comparison.
    return ProductColumns() +
           QStringLiteral(
               "FROM (SELECT value AS Item FROM json_each(?)) AS Parts "
               "CROSS JOIN ObParts CROSS JOIN ObPartsCat CROSS JOIN CatFun CROSS JOIN CatIn "
               "CROSS JOIN CatOut WHERE ObParts.Item = Parts.Item AND CatFun.Item = Parts.Item "
               "AND ") +
           ProductSteps(input, function, output) + types + ProductOrderBy();
}

QString GroupItemIndexesSql() {
    return QStringLiteral(
        "SELECT count(*) AS Found FROM sqlite_master WHERE type = 'index' AND name IN "
        "('CatIn_FunGrpItem', 'CatFun_FunGrpItem', 'CatOut_FunGrpItem');");
}

// ---- one row per title ------------------------------------------------------------------------

namespace {

// The joins of the guide's queries, as a semi-join's body.
QString GuideJoins() {
    return QStringLiteral(
        "FROM ((((ObParts "
        "INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase) "
        "INNER JOIN CatFun ON ObParts.Item = CatFun.Item) "
        "INNER JOIN CatIn ON ObParts.Item = CatIn.Item) "
        "INNER JOIN CatOut ON ObParts.Item = CatOut.Item) ");
}

// The groups of a classification table, found one after the other through its group index (a
// few index steps each, however many rows the table holds), each with its titles as
// GroupTitlesSql gives them, kept when `condition` holds for the group (Grp.FunGrp). The group
// and its first title are named as the guide's list reads them.
QString GroupsWithTitles(const QString& table, const QString& groupName, const QString& titleName,
                         const QString& condition) {
    return QStringLiteral(
               "WITH RECURSIVE Grp(FunGrp) AS (SELECT Min(%1.FunGrp) FROM %1 UNION ALL "
               "SELECT (SELECT Min(%1.FunGrp) FROM %1 WHERE %1.FunGrp > Grp.FunGrp) FROM Grp "
               "WHERE Grp.FunGrp IS NOT NULL) "
               "SELECT Grp.FunGrp AS %2, "
               "(SELECT Min(%1.Title COLLATE BINARY) FROM %1 WHERE %1.FunGrp = Grp.FunGrp) AS %3, "
               "(SELECT Max(%1.Title COLLATE BINARY) FROM %1 WHERE %1.FunGrp = Grp.FunGrp) "
               "AS LastTitle, "
               "EXISTS (SELECT 1 FROM %1 WHERE %1.FunGrp = Grp.FunGrp AND %1.Title IS NULL) "
               "AS Untitled "
               "FROM Grp WHERE Grp.FunGrp IS NOT NULL AND ")
               .arg(table, groupName, titleName) +
           condition + QStringLiteral(" ORDER BY 2 COLLATE NOCASE;");
}

}  // namespace

QString StartTitlesSql(const QString& types) {
    return QStringLiteral(
               "SELECT CatProdSearchTilles.Title, CatProdSearchTilles.FunGrp "
               "FROM CatProdSearchTilles "
               "WHERE CatProdSearchTilles.Typ = 'I' AND EXISTS (SELECT 1 ") +
           GuideJoins() + QStringLiteral("WHERE CatIn.FunGrp = CatProdSearchTilles.FunGrp") +
           types + QStringLiteral(") ORDER BY CatProdSearchTilles.Title;");
}

QString UngroupedRowsSql(const QString& table) {
    return QStringLiteral("SELECT 1 AS Found FROM %1 WHERE %1.FunGrp IS NULL LIMIT 1;").arg(table);
}

QString GroupTitlesSql(const QString& table) {
    return QStringLiteral(
               "SELECT (SELECT Min(%1.Title COLLATE BINARY) FROM %1 WHERE %1.FunGrp = ?) "
               "AS Title, "
               "(SELECT Max(%1.Title COLLATE BINARY) FROM %1 WHERE %1.FunGrp = ?) AS LastTitle, "
               "EXISTS (SELECT 1 FROM %1 WHERE %1.FunGrp = ? AND %1.Title IS NULL) AS Untitled;")
        .arg(table);
}

QString FunctionGroupsSql(const QString& types) {
    return GroupsWithTitles(QStringLiteral("CatFun"), QStringLiteral("InFF"),
                            QStringLiteral("InFun"),
                            QStringLiteral("EXISTS (SELECT 1 ") + GuideJoins() +
                                QStringLiteral("WHERE CatFun.FunGrp = Grp.FunGrp AND "
                                               "CatIn.FunGrp = ?") +
                                types + QStringLiteral(")"));
}

QString OutputGroupsSql(const QString& types) {
    return GroupsWithTitles(QStringLiteral("CatOut"), QStringLiteral("OutFF"),
                            QStringLiteral("OutFun"),
                            QStringLiteral("EXISTS (SELECT 1 ") + GuideJoins() +
                                QStringLiteral("WHERE CatOut.FunGrp = Grp.FunGrp AND "
                                               "CatIn.FunGrp = ? AND CatFun.FunGrp = ?") +
                                types + QStringLiteral(")"));
}

// ---- text search and part detail --------------------------------------------------------------

namespace {

const char* const kTextSearchRows =
    "SELECT ObParts.Item, ObParts.Description AS PartDes, ObPartsCat.ProdType as PT "
    "FROM ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
    "Where (ObParts.Sq = True And ObPartsCat.ProdType <> 99 And ObPartsCat.Cat = True)"
    "AND (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') ";

}  // namespace

QString TextSearchSql() {
    return QLatin1String(kTextSearchRows) +
           QLatin1String("ORDER BY ObPartsCat.ProdType, ObParts.Description;");
}

QString TextSearchUnsortedSql() {
    return QLatin1String(kTextSearchRows) + QLatin1Char(';');
}

QString PartDetailSql() {
    return QStringLiteral(
        "SELECT ObParts.Item, ObParts.Description, ObParts.P_Sell, ObPartsExtention.SWCode, "
        "ObPartsCat.ProdType AS PT "
        "FROM (ObParts LEFT JOIN ObPartsExtention ON ObParts.Item = ObPartsExtention.Item) "
        "INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
        "WHERE ObParts.Item=?;");
}

}  // namespace finder
