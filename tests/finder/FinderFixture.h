#pragma once

#include <QString>

// A small catalogue for the finder's tests. Default types (1, 2) show the inputs "Amps > 20"
// and "Volts"; input 1, function 20, output 40 lists A-100 (two matching output rows), H-OEM,
// A-200 and A-ONE. A-WIZ has wizard records, A-ONE a single switch row, D-OLD is discontinued
// (with switch rows), ACC-1 an accessory; B-HID is hidden by Sq, H-OEM by its category's Cat,
// N-CAT has no category row.
inline QString FinderFixtureSql() {
    return QStringLiteral(R"sql(
INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES
  ('PA', 1, -1, 1), ('PB', 2, -1, 2), ('PC', 5, -1, 3), ('AC', 20, -1, 4), ('DX', 99, -1, 5),
  ('HC', 1, 0, 6);
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) VALUES
  ('A-100', 'PA', 'Alpha isolator', 1234.5, -1, 1, 1),
  ('A-200', 'PA', 'Alpha isolator, long description that runs well past the sixty character column', 99.95, -1, 2, 1),
  ('A-WIZ', 'PA', 'Alpha configurable', 250, -1, 3, 1),
  ('A-ONE', 'PA', 'Alpha single switch', 80, -1, 4, 1),
  ('B-100', 'PB', 'Beta converter 100%', 150, -1, 1, 2),
  ('B-Q''T', 'PB', 'Beta quote part', 60, -1, 2, 2),
  ('B-HID', 'PB', 'Beta hidden from search', 70, 0, 3, 2),
  ('C-500', 'PC', 'Gamma phase out', 300, -1, 1, 3),
  ('ACC-1', 'AC', 'Mounting rail', 10, -1, 1, 4),
  ('D-OLD', 'DX', 'Delta discontinued isolator', 500, -1, 1, 5),
  ('H-OEM', 'HC', 'Hidden category board', 40, -1, 1, 6),
  ('N-CAT', 'NONE', 'No category part', 1, -1, 1, 7);
INSERT INTO CatProdSearchTilles (FunGrp, Title, Typ) VALUES
  (1, 'Volts', 'I'), (2, 'Amps &gt; 20', 'I'), (3, '  Ohms  ', 'I'), (20, 'Isolate', 'F');
INSERT INTO CatIn (Item, FunGrp, Title) VALUES
  ('A-100', 1, 'Volts'), ('A-200', 1, 'Volts'), ('A-WIZ', 1, 'Volts'), ('A-ONE', 1, 'Volts'),
  ('H-OEM', 1, 'Volts'), ('D-OLD', 1, 'Volts'), ('B-100', 2, 'Amps'), ('B-Q''T', 2, 'Amps'),
  ('C-500', 3, 'Ohms'), ('ACC-1', 3, 'Ohms');
INSERT INTO CatFun (Item, FunGrp, Title) VALUES
  ('A-100', 20, 'Isolate'), ('A-200', 20, 'Isolate'), ('A-WIZ', 21, 'Convert'),
  ('A-ONE', 20, 'Isolate'), ('H-OEM', 20, 'Isolate'), ('D-OLD', 20, 'Isolate'),
  ('B-100', 21, 'Convert'), ('B-Q''T', 21, 'Convert'), ('C-500', 20, 'Isolate'),
  ('ACC-1', 22, 'Mount');
INSERT INTO CatOut (Item, FunGrp, Title) VALUES
  ('A-100', 40, 'Current'), ('A-100', 40, 'Current'), ('A-100', 41, 'Voltage'),
  ('A-200', 40, 'Current'), ('A-WIZ', 40, 'Current'), ('A-ONE', 40, 'Current'),
  ('H-OEM', 40, 'Current'), ('D-OLD', 40, 'Current'), ('B-100', 40, 'Current'),
  ('B-Q''T', 41, 'Voltage'), ('C-500', 40, 'Current'), ('ACC-1', 42, 'None');
INSERT INTO ObPartsExtention (Item, SWRec, SWCode) VALUES
  ('A-WIZ', 1, 'SuffixWidth'), ('A-WIZ', 2, 'R1'), ('A-WIZ', 3, 'R2'), ('A-ONE', 1, 'R1'),
  ('D-OLD', 1, 'SuffixWidth'), ('D-OLD', 2, 'R1');
)sql");
}
