// Writes the corpus's expected proposals: one line of
// tests/data/corpus_proposals.tsv (corpus_proposals.h) per corpus name, with
// the proposal that the tag engine makes today. Run by the build's
// corpus_proposals target; read the file's diff before committing it.
#include <fstream>
#include <iostream>
#include <string>

#include "corpus_proposals.h"
#include "tags/tags.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: corpus_proposals_tool CORPUS OUTPUT\n";
    return 2;
  }
  std::ifstream corpus(argv[1], std::ios::binary);
  if (!corpus) {
    std::cerr << "corpus_proposals_tool: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  std::size_t lines = 0;
  for (std::string name; std::getline(corpus, name); ++lines) {
    tagnix::tests::proposal_line line{name, std::nullopt};
    std::string proposed;
    if (tagnix::strip(name, proposed)) line.proposal = proposed;
    out << tagnix::tests::proposal_text(line) << '\n';
  }
  out.close();
  if (!out) {
    std::cerr << "corpus_proposals_tool: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << "corpus_proposals_tool: " << lines << " names into " << argv[2] << "\n";
  return 0;
}
