#pragma once

#include "catalogue/Recordset.h"

// The columns of a product's wizard records (the load query's), as the wizard reads them record
// after record: each recordset looks a name up once.
namespace wizard::field {

inline const catalogue::FieldName AddPrice{"AddPrice"};
inline const catalogue::FieldName Cal1{"Cal1"};
inline const catalogue::FieldName Cal2{"Cal2"};
inline const catalogue::FieldName Cal3{"Cal3"};
inline const catalogue::FieldName Description{"Description"};
inline const catalogue::FieldName Grp{"Grp"};
inline const catalogue::FieldName Hed1{"Hed1"};
inline const catalogue::FieldName Hed2{"Hed2"};
inline const catalogue::FieldName Hed3{"Hed3"};
inline const catalogue::FieldName Helper{"Helper"};
inline const catalogue::FieldName Item{"Item"};
inline const catalogue::FieldName Menu{"Menu"};
inline const catalogue::FieldName P_Sell{"P_Sell"};
inline const catalogue::FieldName SWCode{"SWCode"};
inline const catalogue::FieldName SWDesc{"SWDesc"};
inline const catalogue::FieldName SWHeading{"SWHeading"};
inline const catalogue::FieldName SWRec{"SWRec"};
inline const catalogue::FieldName SWValue{"SWValue"};
inline const catalogue::FieldName Switch{"Switch"};
inline const catalogue::FieldName SwitchDigits{"SwitchDigits"};
inline const catalogue::FieldName Typ{"Typ"};

}  // namespace wizard::field
