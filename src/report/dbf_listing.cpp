/*
 * Formats a table header read from a database file into report lines. The version byte becomes an
 * 8-character name, the year byte becomes a printed year, and each column gets one numbered line.
 * Everything is written straight to the report, starting with a form feed.
 */
#include "report/dbf_listing.h"

#include "base/fields.h"

namespace norax {

std::string dbf_version_name(std::uint8_t version) {
  switch (version) {
    case 1: return "dBASEII ";
    case 2: return "dBASEIII";
    case 3: return "dBASEIV ";
    default: return std::string(8, ' ');
  }
}

// Bytes of 100 and up gain 1900, while bytes 0 to 99 print unchanged as two-digit years.
int dbf_listed_year(std::uint8_t year_byte) { return year_byte > 99 ? year_byte + 1900 : year_byte; }

void list_dbf_header(const DbfHeader& header, Report& report) {
  report.line(std::string(1, k_form_feed) + " Version > " + dbf_version_name(header.version));
  report.line(" File Creation Date >" + int_field(dbf_listed_year(header.year), 5) + "/" + int_field(header.month, 2) +
              "/" + int_field(header.day, 2));
  report.line(" Number of Data Records =" + int_field(header.record_count, 8));
  report.line(" Number of Bytes in Header Record =" + int_field(header.header_length, 5));
  report.line(" Number of Bytes in Data Record =" + int_field(header.record_length, 5));
  int number = 0;
  // Columns are numbered from 1 in the order the header holds them, and each name is printed in a
  // field of the format's name width.
  for (const DbfColumn& column : header.columns) {
    ++number;
    report.line(" FIELD NO. =" + int_field(number, 3) + " -- NAME >" + text_field(column.name, dbf_format::k_name_bytes) + " -- TYPE >" +
                std::string(1, column.type) + " -- LENGTH =" + int_field(column.width, 3) + " -- DECIMALS =" +
                int_field(column.decimals, 3));
  }
}

}  // namespace norax
