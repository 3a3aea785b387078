// SPDX-License-Identifier: MIT
// cascadium-page-tables FILE: writes the web page's tables (tools/page_tables/page_tables.h)
// to FILE, whole or not at all.
#include <cstdio>
#include <string>

#include "kit/output/output_file.h"
#include "tools/page_tables/page_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cascadium-page-tables FILE\n");
    return 2;
  }
  const std::string text = cascadium::PageTablesScript();
  cascadium::OutputFile file;
  std::string error;
  if (!file.Open(argv[1], error) || !file.Write(text.data(), text.size(), error) ||
      !file.Commit(error)) {
    std::fprintf(stderr, "cascadium-page-tables: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
