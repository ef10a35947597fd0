// An interface DB over a temporary data tree whose symbol file "sym.xml" defines the
// graphics "s" (0) and "t" (1) and the number "n" (2), on the sprites "a" and "g" of a small
// picture.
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
        PutPicture("pic.bmp", 4, 4);
        Put("planes.xml", "<?xml?><planedef><plane name=\"pic\" src=\"pic.bmp\"/></planedef>");
        Put("sprites.xml", "<spritedef><planedef src=\"planes.xml\"/>"
                           "<sprite name=\"a\"><plane name=\"pic\"/>"
                           "<rect left=\"0\" top=\"0\" right=\"4\" bottom=\"4\"/></sprite>"
                           "<sprite name=\"g\"><plane name=\"pic\"/>"
                           "<rect left=\"0\" top=\"0\" right=\"2\" bottom=\"4\"/></sprite>"
                           "</spritedef>");
        Put("sym.xml", "<symbol><spritedef src=\"sprites.xml\"/>"
                       "<graphic name=\"s\"><sprite name=\"a\"/></graphic>"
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
