/*
 * Builds the text of a new ruvo-config.json from three literals: a fixed head, the platform's font
 * hints and the settings themselves. The pieces are joined with nothing between them, so each has
 * to bring its own indentation and line feeds. Only the font hints vary with the platform; the
 * keys and values are the same everywhere.
 */
#include "config/ConfigTemplate.h"

namespace ruvo {

namespace {

// How to find a font's names where there is no font viewer with an info panel.
QString fontComments(HostPlatform platform)
{
    // These hints run on into the line about "system" that opens the last piece, just above the
    // "font" key, so both variants begin with two spaces and end with a line feed.
    if (platform == HostPlatform::macOS)
        return QStringLiteral(R"ruvo(  // Fonts are tried in order; the first one installed on this Mac wins.
  // Use the PostScript name ("JetBrainsMono-Regular"), which can differ
  // from the name Font Book shows: select the font there and press ⌘I.
  // A family name ("JetBrains Mono") works too.
  // "system" is the system font, "monospace" is SF Mono.
)ruvo");
    return QStringLiteral(R"ruvo(  // Fonts are tried in order; the first one installed on this computer wins.
  // Use the PostScript name ("JetBrainsMono-Regular"), which can differ
  // from the name font menus show: in a terminal,
  // fc-list : family postscriptname lists both.
  // A family name ("JetBrains Mono") works too.
  // "system" is the system font, "monospace" is the system's monospaced font.
)ruvo");
}

} // namespace

// Apart from "syntax", the values repeat the member initialisers of RuvoConfig, so a default
// changed there has to be changed here too. The comma after the last entry relies on the reader
// accepting JSON5.
QString configTemplate(HostPlatform platform)
{
    // Every line, the last included, ends with a line feed.
    return QStringLiteral(R"ruvo({
  // ruvo configuration. JSON5: comments and trailing commas are fine.
  // Saving this file in ruvo applies it to every window right away;
  // edits made in other editors apply when ruvo comes back to the front.

)ruvo") + fontComments(platform)
        + QStringLiteral(R"ruvo(  // If none is found, ruvo uses "system" and says so.
  "font": ["system"],
  "fontSize": 14,

  // How wide a Tab character is, in spaces. Also how many spaces Tab
  // inserts when tabInsertsSpaces is true.
  "tabWidth": 4,
  "tabInsertsSpaces": false,

  // Start a new line with the same indentation as the line above.
  "autoIndent": false,

  // Syntax highlighting, relative to this folder. syntax.json holds the
  // colours; each language is a file in the syntax folder next to it
  // (syntax/rust.syntax …). Delete a language's file to turn it off, or add
  // one to support a new language. ruvo never overwrites any of them.
  // Remove this line to turn highlighting off.
  "syntax": "syntax.json",

  // Names the folder sidebar leaves out. Shell-style patterns, matched
  // against each file or folder name. Setting this replaces the list.
  "sidebarExclude": [".git", ".hg", ".svn", ".DS_Store", "node_modules", ".build", ".swiftpm",
                     "DerivedData", "xcuserdata", "__pycache__", "*.pyc", ".venv", ".idea"],
}
)ruvo");
}

} // namespace ruvo
