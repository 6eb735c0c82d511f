// node run-reference.js REFERENCE_SCRIPT FILE...
//
// Runs the reference script (tools/json5-ref/json5-canon.js in shared/) on
// each file inside this one node process and prints its one-line answer per
// file, in order. Exits with status 2 as soon as the script cannot judge a
// file (for example when its json5 package is not installed).
'use strict'

// The real path: require's cache is keyed by it, even when reached through a link.
const script = require('fs').realpathSync(process.argv[2])
const files = process.argv.slice(3)
const write = process.stdout.write.bind(process.stdout)
const lines = []
for (const file of files) {
    let out = ''
    process.stdout.write = text => { out += text; return true }
    process.argv = [process.argv[0], script, file]
    process.exitCode = undefined
    delete require.cache[script]
    try {
        require(script)
    } finally {
        process.stdout.write = write
    }
    if (process.exitCode !== 0 && process.exitCode !== 1) {
        process.exit(2)
    }
    lines.push(out.trim())
}
process.exitCode = 0
write(lines.map(line => line + '\n').join(''))
