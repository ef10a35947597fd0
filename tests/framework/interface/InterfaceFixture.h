// An interface DB over a temporary data tree whose symbol file "sym.xml" defines the
// graphics "s" (0) and "t" (1) and the number "n" (2).
#pragma once

#include "framework/definition/DefinitionFixture.h"
#include "framework/definition/DefinitionParser.h"
#include "framework/interface/InterfaceDB.h"

#include <string>

class InterfaceFixture : public DefinitionFixture {
protected:
    void SetUp() override {
        DefinitionFixture::SetUp();
        std::string glyphs;
        for (int i = 0; i < 12; ++i) glyphs += "<sprite name=\"g\"/>";
        Put("sym.xml", "<symbol><graphic name=\"s\"><sprite name=\"a\"/></graphic>"
                       "<graphic name=\"t\"><sprite name=\"a\"/></graphic>"
                       "<num name=\"n\">" +
                           glyphs + "</num></symbol>");
    }

    // Loads text (after the symbol file's element) as "ui.xml"; answers the loader's result.
    int LoadInterface(const std::string& body, bool withSymbols = true) {
        Put("ui.xml", "<interface>" +
                          std::string(withSymbols ? "<symboldef src=\"sym.xml\"/>" : "") + body +
                          "</interface>");
        return m_db.Load("ui.xml");
    }
    template <class T> const T* Def(const std::string& name) {
        return dynamic_cast<const T*>(m_db.Find(name));
    }

    ArcBolt::GUI::CInterfaceDB m_db;
};
