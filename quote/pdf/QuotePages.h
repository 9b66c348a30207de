#pragma once

#include "quote/Company.h"
#include "quote/Quote.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

// The quote as a printed document: the company's name and address, the quote's header, the
// lines with their option lines and notes, the total, and page numbers, over as many pages as
// it takes (the column headings repeat on each page). One layout serves the PDF file and the
// printer.
namespace quote {

// Paints the quote on the device's pages (a PDF writer or a printer); returns the page count.
int PaintQuote(QPagedPaintDevice& device, const Quote& quote, const Company& company);

// The quote as the bytes of a PDF document, A4. Throws QuoteFileError. Needs a
// QGuiApplication (fonts).
QByteArray PdfBytes(const Quote& quote, const Company& company);

// Writes the quote as a PDF file, A4, atomically (the previous file stays until the new one is
// complete). Throws QuoteFileError. Needs a QGuiApplication (fonts).
void WritePdf(const QString& path, const Quote& quote, const Company& company);

}  // namespace quote
