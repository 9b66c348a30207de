#include "bench/BareQueries.h"

#include "catalogue/JetDialect.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace bench {

BareCatalogue::BareCatalogue(const QString& folder) {
    const QString path =
        QFileInfo(QDir(folder).filePath(QStringLiteral("ZELT2019-1.mdb"))).absoluteFilePath();
    const QByteArray uri = QByteArrayLiteral("file:") + QUrl::toPercentEncoding(path, "/") +
                           QByteArrayLiteral("?mode=ro&immutable=1");
    if (sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    catalogue::RegisterJetFunctions(db_);
}

BareCatalogue::~BareCatalogue() {
    sqlite3_close_v2(db_);
}

long BareCatalogue::Run(const QString& jetSql, const QStringList& parameters) {
    const QByteArray text = catalogue::TranslateJetSql(jetSql).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    for (int i = 0; i < parameters.size(); ++i) {
        const QByteArray value = parameters.at(i).toUtf8();
        sqlite3_bind_text(stmt, i + 1, value.constData(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
    long rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(stmt);
    return rows;
}

QString DefaultTypes() {
    return QStringLiteral(" AND ( (ObPartsCat.ProdType = 1) OR (ObPartsCat.ProdType = 2))");
}

QString TextSearchSql() {
    return QStringLiteral(
        "SELECT ObParts.Item, ObParts.Description AS PartDes, ObPartsCat.ProdType as PT "
        "FROM ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
        "Where (ObParts.Sq = True And ObPartsCat.ProdType <> 99 And ObPartsCat.Cat = True)"
        "AND (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') "
        "ORDER BY ObPartsCat.ProdType, ObParts.Description;");
}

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

namespace {

QString GuideBase() {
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

}  // namespace

QString InputSql(const QString& input, const QString& types) {
    return GuideBase() + QStringLiteral("WHERE CatIn.FunGrp = ") + input + types +
           QStringLiteral(
               " ORDER BY CatIn.Title, CatFun.Title, CatOut.Title, ObPartsCat.ProdType, "
               "ObParts.BoxStock, ObParts.ProdGrp, ObPartsCat.Sort;");
}

QString FunctionSql(const QString& input, const QString& function, const QString& types) {
    return GuideBase() + QStringLiteral("Where (((CatIn.FunGrp) = ") + input +
           QStringLiteral(") ") + types + QStringLiteral("AND ((CatFun.FunGrp) = ") + function +
           QStringLiteral("))") +
           QStringLiteral(
               " ORDER BY CatIn.Title, CatFun.Title, CatOut.Title, ObPartsCat.ProdType, "
               "ObParts.BoxStock, ObParts.ProdGrp, ObPartsCat.Sort;");
}

QString OutputSql(const QString& input, const QString& function, const QString& output,
                  const QString& types) {
    return GuideBase() + QStringLiteral("Where ((CatIn.FunGrp = ") + input + QStringLiteral(") ") +
           types + QStringLiteral("AND (CatFun.FunGrp = ") + function + QStringLiteral(") ") +
           QStringLiteral("AND (CatOut.FunGrp = ") + output + QStringLiteral(")) ") +
           QStringLiteral(
               "ORDER BY CatIn.Title, CatFun.Title, CatOut.Title, ObPartsCat.ProdType, "
               "ObParts.BoxStock, ObParts.ProdGrp, ObPartsCat.Sort;");
}

QString WizardLoadSql() {
    return QStringLiteral(
        "SELECT DISTINCTROW obParts.Item, obParts.Description, obParts.P_Sell, "
        "obPartsExtention.SwRec , obPartsExtention.Menu, obPartsExtention.Switch, "
        "obPartsExtention.SwitchDigits, obPartsExtention.SWValue, obPartsExtention.SWCode, "
        "obPartsExtention.Grp, obPartsOptions.Typ, obPartsOptions.SWHeading, "
        "obPartsOptions.SWDesc, obPartsOptions.AddPrice, obPartsOptions.Hed1, "
        "obPartsOptions.Cal1, obPartsOptions.Hed2, obPartsOptions.Cal2, obPartsOptions.Hed3, "
        "obPartsOptions.Cal3, obPartsOptions.Helper \r\n"
        "FROM ( obParts INNER JOIN obPartsExtention ON obParts.Item = obPartsExtention.Item) "
        "INNER JOIN obPartsOptions ON obPartsExtention.SWCode = obPartsOptions.SWCode "
        "WHERE obParts.Item = ? AND obPartsExtention.Ns = null "
        "ORDER BY obPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
        "obPartsExtention.Switch;");
}

QString AlternateCodesSql() {
    return QStringLiteral(
        "SELECT DISTINCTROW obPartsExtention.Switch, obPartsExtention.SwitchDigits, \r\n"
        "obPartsExtention.SWValue, obPartsExtention.Ns, obPartsExtention.Nv, "
        "obPartsExtention.Nw, obPartsOptions.SWHeading, obPartsOptions.SWDesc \r\n"
        "FROM obPartsExtention INNER JOIN obPartsOptions ON obPartsExtention.SWCode = "
        "obPartsOptions.SWCode\r\n"
        "Where (((obPartsExtention.Ns) Is Not Null) And ((obPartsExtention.Nv) Is Not Null) And "
        "((obPartsExtention.Nw) Is Not Null) And ((obPartsExtention.SWValue) Is Not Null) And "
        "((obPartsExtention.Switch) Is Not Null) And ((obPartsExtention.Item) = ?))\r\n"
        "ORDER BY \r\nobPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
        "obPartsExtention.Switch;");
}

}  // namespace bench
