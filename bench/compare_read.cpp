// Reads NXLINKS.CSV files as norax-compare reads them (the key and the five
// values of every record, parsed), and writes nothing: the floor that
// bench/compare-bench.sh sets the join against.
//
//   norax-compare-read FILE [FILE ...]
#include <cstdio>
#include <iostream>

#include "csv_reader.h"
#include "base/run_exit.h"

int main(int argc, char** argv) {
  try {
    double checksum = 0.0;
    long long records = 0;
    for (int i = 1; i < argc; ++i) {
      norax::compare::CsvReader reader(argv[i], argv[i]);
      const int a = reader.required_column("a_node"), b = reader.required_column("b_node");
      const int columns[] = {reader.required_column("volume"), reader.required_column("count"),
                             reader.required_column("volume_capacity"), reader.required_column("speed")};
      const int los = reader.required_column("los");
      while (reader.next()) {
        checksum += static_cast<double>(reader.whole_number(a) + reader.whole_number(b));
        for (int c : columns) checksum += reader.number(c).value_or(0.0);
        checksum += static_cast<double>(reader.field(los).size());
        ++records;
      }
    }
    std::cout << records << " records, checksum " << checksum << "\n";
    return 0;
  } catch (const norax::RunExit& exit) {
    std::cerr << "norax-compare-read: " << exit.what() << "\n";
    return 2;
  }
}
