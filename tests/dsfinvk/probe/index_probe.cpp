// index.xml of the export on standard output, for the check of its structure with xmllint.
#include <cstdio>

#include "dsfinvk/index_xml.h"

int main() {
  std::string xml = kasse::dsfinvk::index_xml({"M\x81ller & S\x94hne", "Berlin", "Z 1 bis 2"});
  return std::fwrite(xml.data(), 1, xml.size(), stdout) == xml.size() ? 0 : 1;
}
