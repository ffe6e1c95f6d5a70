// The block loop of hzenc-zw, once for each kernel: 64 input bytes at a
// time are classified into bit masks (bit i for byte i). Runs of units that
// go out as they stand (GB codes, and without -a the "#" units of a
// printable byte too), line ends, "zW" and comment lines are taken here;
// any other byte goes to the one-byte step, and the loop goes on in the same
// block after it.
#include "gbcode.h"
#include "loops.h"
#include "step.h"

#include <cstring>

namespace zwconvert {

using kernels::BLOCK;
using kernels::lowestBit;
using kernels::pairRun;

// An input byte gives at most four output bytes (a line feed at a unit
// boundary gives "~}~\n", a "#" unit "~}~~~{"), and a copy may write up to
// a block past its end.
const size_t OUT_ROOM = 6 * BLOCK;

template <class K>
void ConvertLoop::blocks(ZWReader *z, ByteIn *in, ByteOut *out)
{
    const bool copyComments = showComment != 0;
    const bool asciiUnits = mapASCII != 0;
    while (inLeft(in) >= 2 * BLOCK && outRoom(out) >= OUT_ROOM) {
        const size_t base = in->pos;
        const unsigned char *const p = inNext(in);
        unsigned char *o = outNext(out);
        const uint64_t printable = K::inRange(p, GB_FIRST, GB_LAST);
        uint64_t firsts = printable;
        if (asciiUnits)
            firsts &= ~K::equal(p, '#');
        // Bit i: a unit that goes out as it stands starts at byte i; the
        // second byte of one at the block's last byte is the next block's
        // first.
        const uint64_t units = firsts & (printable >> 1 | (uint64_t)gbByte(p[BLOCK]) << 63);
        const uint64_t lineFeeds = K::equal(p, '\n');
        // Bytes that end a run of comment text: a line feed, and under -c a
        // tilde, which is doubled. Without -c comment lines give nothing, so
        // with the whole-block kernels a run of them ends only at a line
        // feed before a "z", which may begin a Chinese line, or at a line
        // feed that ends the block; found when the block first holds a
        // comment line, which a block inside Chinese lines never does. (With
        // 16-byte registers the test costs more than the lines it skips, on
        // all but text of many comment lines in a row.)
        const bool skipComments = K::WHOLE_BLOCKS && !copyComments;
        uint64_t commentEnds = copyComments ? lineFeeds | K::equal(p, '~') : lineFeeds;
        bool commentEndsFound = !skipComments;

        size_t pos = 0;
        bool chineseLine = z->chineseLine, atLineStart = z->atLineStart;
        // Hands the byte at pos to the step and takes up the block after it
        // (a step may take a byte past the block's end).
        auto step = [&]() {
            bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
            z->chineseLine = chineseLine;
            z->atLineStart = atLineStart;
            convertByte(z, getByte(in), in, out);
            pos = in->pos - base;
            o = outNext(out);
            chineseLine = z->chineseLine;
            atLineStart = z->atLineStart;
        };
        // The byte after pos is read where the step would read it: within
        // the buffer, if past the block.
        while (pos < BLOCK) {
            if (chineseLine) {
                size_t n = pairRun(units >> pos);
                K::copy(p + pos, n, o, 0);
                o += n;
                pos += n;
                if (pos >= BLOCK)
                    break;
                if (p[pos] == '\n') {
                    memcpy(o, "~}~\n", 4);
                    o += 4;
                    pos++;
                } else if (p[pos] == '#' && p[pos + 1] == '\n') {
                    memcpy(o, "~}\n", 3);
                    o += 3;
                    pos += 2;
                } else if (p[pos] == '#') {
                    // A "#" unit of a byte that goes out by itself, outside
                    // GB mode (a printable one under -a, or a space, a
                    // control byte, 0x7F..0xFF): "~}", the byte, "~{".
                    const unsigned char c2 = p[pos + 1];
                    memcpy(o, "~}", 2);
                    o[2] = c2;
                    o += 3;
                    if (c2 == '~')
                        *o++ = '~';
                    memcpy(o, "~{", 2);
                    o += 2;
                    pos += 2;
                    continue;
                } else {
                    step();
                    continue;
                }
                chineseLine = false;
                atLineStart = true;
                continue;
            }
            if (atLineStart) {
                if (p[pos] == 'z' && p[pos + 1] == 'W') {
                    memcpy(o, "~{", 2);
                    o += 2;
                    pos += 2;
                    chineseLine = true;
                    atLineStart = false;
                    continue;
                }
                // Anything else, a "z" too, begins a comment line.
                atLineStart = false;
                if (p[pos] == '\n') {
                    if (copyComments)
                        *o++ = '\n';
                    pos++;
                    atLineStart = true;
                    continue;
                }
            }
            if (!commentEndsFound) {
                commentEnds = (K::equal(p, 'z') & lineFeeds << 1) >> 1 |
                              (lineFeeds & (uint64_t)1 << 63);
                commentEndsFound = true;
            }
            uint64_t ends = commentEnds >> pos;
            size_t n = ends != 0 ? lowestBit(ends) : BLOCK - pos;
            if (copyComments) {
                K::copy(p + pos, n, o, 0);
                o += n;
            }
            pos += n;
            if (pos >= BLOCK)
                break;
            if (p[pos] == '~') {
                memcpy(o, "~~", 2);
                o += 2;
            } else {
                if (copyComments)
                    *o++ = '\n';
                atLineStart = true;
            }
            pos++;
        }
        bulkDone(in, base + pos - in->pos, out, (size_t)(o - outNext(out)));
        z->chineseLine = chineseLine;
        z->atLineStart = atLineStart;
    }
}

void filterWith(kernels::Kernel k, ByteIn *in, ByteOut *out)
{
    blockLoop<ConvertLoop>(k, in, out);
}

}  // namespace zwconvert
