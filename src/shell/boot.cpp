// Load values of every module, in one place.
#include "shell/boot.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "buffer/undo.h"
#include "command/cmdloop.h"
#include "common/charset.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "platform/printer.h"
#include "shell/modes.h"
#include "status/status.h"

namespace vela {

void bootall() {
    pcscreenboot();
    charsetboot();
    pcprintboot();
    vidboot();
    scrboot();
    recinit();
    promptboot();
    textboot();
    sayingboot();
    statusboot();
    bufboot();
    undoboot();
    pickboot();
    marksboot();
    lnboot();
    journalon(0); // before the file layer closes every file: the journal lets its own go first
    fileboot();
    filestateboot();
    writeboot();
    cmdloopboot();
    modesboot();
}

} // namespace vela
