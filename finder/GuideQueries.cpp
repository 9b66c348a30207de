/*
 * Builds the SQL text of the quick selection guide's queries by joining fixed fragments with the
 * caller's texts, which go in unquoted and unescaped. The guide narrows by input group, then
 * function group, then output group, and each step reuses the shared column list, joins and
 * ordering.
 */
#include "finder/GuideQueries.h"

namespace finder {

namespace {

// Orders rows by the input, function and output titles, then by product type, box stock, product
// group and sort value; the trailing semicolon ends the statement.
QString GuideOrderBy() {
    return QStringLiteral(
        " ORDER BY CatIn.Title, CatFun.Title, "
        "CatOut.Title, ObPartsCat.ProdType, "
        "ObParts.BoxStock, ObParts.ProdGrp, "
        "ObPartsCat.Sort;");
}

}  // namespace

// `types` follows the 'I' with no space between, so it must be empty or start with a space. A
// part's row repeats for every CatProdSearchTilles row whose FunGrp equals the part's input group.
QString InputTitlesSql(const QString& types) {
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

// The inner joins keep only parts that have rows in all three group tables and a matching
// ObPartsCat row; the trailing space lets a WHERE clause follow directly.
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

// `types` comes right after the input number, so it must be empty or begin with a space.
QString FunctionsSql(const QString& input, const QString& types) {
    return GuideBaseSql() + QStringLiteral("WHERE CatIn.FunGrp = ") + input + types +
           GuideOrderBy();
}

// Here `types` sits between ") " and "AND", so it must be empty or end with a space. With input
// 12, function 7 and no types the clause reads: Where (((CatIn.FunGrp) = 12) AND ((CatFun.FunGrp)
// = 7)).
QString OutputsSql(const QString& input, const QString& function, const QString& types) {
    return GuideBaseSql() + QStringLiteral("Where (((CatIn.FunGrp) = ") + input +
           QStringLiteral(") ") + types + QStringLiteral("AND ((CatFun.FunGrp) = ") + function +
           QStringLiteral("))") + GuideOrderBy();
}

// The ordering here is written out in full rather than taken from GuideOrderBy, but it names the
// same columns in the same order.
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

}  // namespace finder
