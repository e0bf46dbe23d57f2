// Prints what a preferences file holds, with the progress record decoded:
//   prefs_record FILE
// so scenario tests can check the stored credits and unlocks as text.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/core/encryption_helper.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_record FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!in || doc.is_discarded() || !doc.is_object()) {
        std::fprintf(stderr, "prefs_record: cannot read %s\n", argv[1]);
        return 1;
    }
    for (const char* section : {"ints", "floats", "strings"}) {
        if (!doc.contains(section)) continue;
        for (auto& [k, v] : doc[section].items()) {
            if (k == "player_scores" && v.is_string()) {
                auto rec = game::EncryptionHelper::Decrypt(v.get<std::string>());
                std::printf("player_scores=%s\n", rec ? rec->c_str() : "(undecodable)");
            } else {
                std::printf("%s=%s\n", k.c_str(), v.dump().c_str());
            }
        }
    }
    return 0;
}
