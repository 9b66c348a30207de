#pragma once

#include <QString>

// The quick selection guide's queries, word for word as the guide runs them. `types` is the
// product type condition (AndCatProductType); the group keys are whole numbers.
namespace finder {

QString InputTitlesSql(const QString& types);
QString GuideBaseSql();
QString FunctionsSql(const QString& input, const QString& types);
QString OutputsSql(const QString& input, const QString& function, const QString& types);
QString ProductsSql(const QString& input, const QString& function, const QString& output,
                    const QString& types);

}  // namespace finder
