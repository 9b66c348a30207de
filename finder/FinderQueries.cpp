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

QString ProductsByFunctionSql(const QString& input, const QString& function, const QString& output,
                              const QString& types) {
    return QStringLiteral(
               "SELECT CatIn.FunGrp AS InFG, CatIn.Title AS Input, "
               "CatFun.FunGrp AS InFF, CatFun.Title AS InFun, "
               "CatOut.FunGrp AS OutFF, CatOut.Title AS OutFun, "
               "ObParts.Item, ObParts.Description AS [Desc], "
               "ObPartsCat.ProdType as PT, ObParts.BoxStock AS TieBoxStock, "
               "ObParts.ProdGrp AS TieProdGrp, ObPartsCat.Sort AS TieSort "
               "FROM CatFun CROSS JOIN CatIn CROSS JOIN CatOut CROSS JOIN ObParts "
               "CROSS JOIN ObPartsCat "
               "WHERE CatFun.FunGrp = %2 AND CatIn.Item = CatFun.Item AND CatIn.FunGrp = %1 "
               "AND CatOut.Item = CatFun.Item AND CatOut.FunGrp = %3 "
               "AND ObParts.Item = CatFun.Item "
               "AND ObParts.ItemBase = ObPartsCat.ItemBase ")
               .arg(input, function, output) +
           types +
           QStringLiteral(
               " ORDER BY CatIn.Title, CatFun.Title,"
               " CatOut.Title, ObPartsCat.ProdType,"
               " ObParts.BoxStock, ObParts.ProdGrp,"
               " ObPartsCat.Sort;");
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

QString TextSearchSql() {
    return QStringLiteral(
        "SELECT ObParts.Item, ObParts.Description AS PartDes, ObPartsCat.ProdType as PT "
        "FROM ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
        "Where (ObParts.Sq = True And ObPartsCat.ProdType <> 99 And ObPartsCat.Cat = True)"
        "AND (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') "
        "ORDER BY ObPartsCat.ProdType, ObParts.Description;");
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
