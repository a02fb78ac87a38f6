'use strict'
// Plays games between engine processes through node-uci, with the rules
// service as arbiter of every move. Shared by the game test
// (tests/uci-games/play-games.js) and the play-strength benchmark
// (bench/play_strength.js).
//
// node-uci's Engine drives the processes: its write, setoption and position
// do the talking. Four of its parts can't serve as they are, so this
// file replaces them:
// - init() spawns one executable path with no arguments; under wine the
//   engine command is two words ("wine64 varlok-w64.exe"), and the engine
//   writes "backup.txt" into its working directory, which must be a scratch one.
// - go() waits for a line matching /^bestmove \S+( ponder \w+)?$/; our
//   engine writes "bestmove X ponder (none)" when it knows no reply (a move
//   that ends the game), which that pattern never matches, so go() would wait
//   forever. Its info parser also knows the score units "cp" and "mate"
//   only; ours are "cs" (hundredths of a Sword) and "mate".
// - getBufferUntil() tests only the last line of each piece read from the
//   pipe, tests an unfinished line as if it were whole, and drops what
//   arrives between two calls; here every whole line is kept in order until
//   a wait takes it.
// - sendCmd() throws away every line written before "readyok"; here any such
//   line fails the run, since "position", "setoption" and "ucinewgame" answer
//   nothing when they succeed.

const { spawn } = require('child_process')
const fs = require('fs')
const os = require('os')
const path = require('path')
const { Engine } = require('node-uci')

// The start positions of each game type: "startpos", which after
// "ucinewgame board X" is X's first start position in the engine and the
// rules service alike; "rescuegeneral" has a second set-up, sent as its
// text, for every second game.
const START_POSITIONS = {
  basic: ['startpos'],
  magician: ['startpos'],
  powermagician: ['startpos'],
  rescuegeneral: ['startpos', 'wfwma3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AMWFW w 0 1'],
  rescuezarn: ['startpos'],
}
const GAME_TYPES = Object.keys(START_POSITIONS)

// A failure that names its cause; `detail` holds what helps reproduce it.
class GameFault extends Error {
  constructor(message, detail = '') {
    super(message)
    this.detail = detail
  }
}

// A command line as an argument list: words split at blanks. The programs
// run in a scratch directory, so a relative path to a file becomes absolute.
function commandWords(text) {
  const words = String(text || '').trim().split(/\s+/).filter(Boolean)
  if (words.length === 0) throw new GameFault('empty program command')
  return words.map(word => (word.includes('/') && fs.existsSync(word) ? path.resolve(word) : word))
}

// One program that speaks our line protocol, started from a command of
// several words in a scratch working directory, with a bound on every wait.
class ProtocolProcess extends Engine {
  constructor(command, { label, waitSeconds }) {
    const words = commandWords(command)
    super(words[0])
    this.words = words
    this.label = label
    this.waitMs = waitSeconds * 1000
    this.stderrTail = ''
  }

  start() {
    this.workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'varlok-uci-'))
    this.proc = spawn(this.words[0], this.words.slice(1), { cwd: this.workDir })
    this.pending = []
    this.unfinished = ''
    this.wake = () => {}
    this.exitCode = undefined
    this.proc.stdout.setEncoding('utf8')
    this.proc.stdout.on('data', text => {
      const parts = (this.unfinished + text).split('\n')
      this.unfinished = parts.pop()
      for (const line of parts) this.pending.push(line.trim())
      this.wake()
    })
    // Keep reading standard error so the program never blocks on it.
    this.proc.stderr.setEncoding('utf8')
    this.proc.stderr.on('data', text => {
      this.stderrTail = (this.stderrTail + text).slice(-2000)
    })
    // A write to a program that has died must fail the wait, not the script.
    this.proc.stdin.on('error', () => {})
    this.proc.on('error', error => {
      this.exitCode = String(error.message)
      this.wake()
    })
    // The end of the process, not of its pipes: under wine, helper
    // processes that wine starts may hold the pipes open long after.
    this.proc.on('exit', (code, signal) => {
      this.exitCode = signal ? `signal ${signal}` : `exit code ${code}`
      this.wake()
    })
  }

  // The whole lines read since the last wait, up to and including the first
  // that the condition accepts.
  getBufferUntil(condition) {
    return new Promise((resolve, reject) => {
      const lines = []
      this.wake = () => {
        while (this.pending.length > 0) {
          const line = this.pending.shift()
          lines.push(line)
          if (condition(line)) {
            this.wake = () => {}
            return resolve(lines)
          }
        }
        if (this.exitCode !== undefined) {
          this.wake = () => {}
          reject(new Error(this.exitCode))
        }
      }
      this.wake()
    })
  }

  // Lines up to the one the condition accepts; the process ending first, or
  // no such line within the bound, is a fault.
  async linesUntil(condition, what) {
    let timer
    const limit = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new GameFault(
        `${this.label}: no ${what} within ${this.waitMs / 1000} s (hang?)`)), this.waitMs)
    })
    try {
      return await Promise.race([this.getBufferUntil(line => condition(line)), limit])
    } catch (error) {
      if (error instanceof GameFault) throw error
      throw new GameFault(`${this.label}: ended while we waited for ${what} (${error.message})`,
        this.stderrTail ? `standard error: ${this.stderrTail.trim()}` : '')
    } finally {
      clearTimeout(timer)
    }
  }

  // A command that answers nothing when it works, followed by "isready".
  async sendCmd(command) {
    this.write(command)
    this.write('isready')
    const lines = await this.linesUntil(line => line === 'readyok', `"readyok" after "${command}"`)
    const said = lines.filter(line => line !== '' && line !== 'readyok')
    if (said.length > 0) {
      throw new GameFault(`${this.label}: "${command}" was answered with: ${said.join(' | ')}`)
    }
    return this
  }

  async quit() {
    if (!this.proc) return this
    if (this.exitCode === undefined) {
      const ended = new Promise(resolve => this.proc.once('exit', resolve))
      this.write('quit')
      const timer = setTimeout(() => this.proc.kill('SIGKILL'), this.waitMs)
      await ended
      clearTimeout(timer)
    }
    this.proc.removeAllListeners()
    for (const stream of [this.proc.stdin, this.proc.stdout, this.proc.stderr]) stream.destroy()
    delete this.proc
    fs.rmSync(this.workDir, { recursive: true, force: true })
    return this
  }

  kill() {
    if (!this.proc) return
    if (this.exitCode === undefined) this.proc.kill('SIGKILL')
    for (const stream of [this.proc.stdin, this.proc.stdout, this.proc.stderr]) stream.destroy()
    fs.rmSync(this.workDir, { recursive: true, force: true })
  }
}

// The engine: UCI handshake, then searches answered by "info" and "bestmove".
class UciEngine extends ProtocolProcess {
  async init() {
    this.start()
    this.write('uci')
    const lines = await this.linesUntil(line => line === 'uciok', '"uciok"')
    for (const line of lines) {
      const id = /^id (name|author) (.+)$/.exec(line)
      if (id) this.id[id[1]] = id[2]
    }
    if (!this.id.name) throw new GameFault(`${this.label}: no "id name" line before "uciok"`)
    return this
  }

  // "go" with the given limits; returns the best move, the ponder move
  // ("(none)" when the engine names none) and the parsed "info" lines.
  async search(limits) {
    const words = Object.entries(limits).map(([key, value]) => `${key} ${value}`)
    const command = ['go', ...words].join(' ')
    this.write(command)
    const lines = await this.linesUntil(line => line.startsWith('bestmove'), `"bestmove" after "${command}"`)
    const last = lines[lines.length - 1]
    const best = /^bestmove (\S+) ponder (\S+)$/.exec(last)
    if (!best) throw new GameFault(`${this.label}: malformed line "${last}" after "${command}"`)
    const info = []
    for (const line of lines.slice(0, -1)) {
      if (line === '') continue
      if (!line.startsWith('info ')) {
        throw new GameFault(`${this.label}: unexpected line "${line}" during "${command}"`)
      }
      info.push(parseInfo(line))
    }
    return { bestmove: best[1], ponder: best[2], info, command }
  }
}

// "info depth D seldepth S score (cs N|mate N) [lowerbound|upperbound] nodes ... pv M..."
function parseInfo(line) {
  const info = {}
  const number = key => {
    const found = new RegExp(`\\b${key} (-?\\d+)`).exec(line)
    if (found) info[key] = Number(found[1])
  }
  for (const key of ['depth', 'seldepth', 'nodes', 'nps', 'time', 'multipv', 'currmovenumber']) number(key)
  const score = /\bscore (cs|mate) (-?\d+)( lowerbound| upperbound)?/.exec(line)
  if (score) info.score = { unit: score[1], value: Number(score[2]), bound: (score[3] || '').trim() }
  const pv = /\bpv (.+)$/.exec(line)
  if (pv) info.pv = pv[1].trim().split(/\s+/)
  const currmove = /\bcurrmove (\S+)/.exec(line)
  if (currmove) info.currmove = currmove[1]
  info.line = line
  return info
}

// The rules service: "checklegalitymatedraw" judges each move.
class RulesService extends ProtocolProcess {
  async init() {
    this.start()
    await this.sendCmd('ucinewgame')
    this.write('boardtypes')
    const lines = await this.linesUntil(line => line !== '', '"boardtypes" answer')
    const known = lines[lines.length - 1].split(/\s+/)
    const missing = GAME_TYPES.filter(type => !known.includes(type))
    if (missing.length > 0) throw new GameFault(`${this.label}: boardtypes lacks ${missing.join(', ')}`)
    return this
  }

  // The verdict on `move` after the start text and the moves played.
  async check(move, startText, moves) {
    const position = startText === 'startpos' ? ['startpos moves', ...moves].join(' ')
      : moves.length > 0 ? `${startText} moves ${moves.join(' ')}` : startText
    const command = `checklegalitymatedraw ${move} ${position}`
    this.write(command)
    const lines = await this.linesUntil(line => /^[01] [01] \^/.test(line), 'a verdict')
    const said = lines.slice(0, -1).filter(line => line !== '')
    if (said.length > 0) {
      throw new GameFault(`${this.label}: the position was not accepted: ${said.join(' | ')}`, command)
    }
    const fields = lines[lines.length - 1].split('^')
    const text = index => fields[index].replace(/ $/, '')
    const list = index => fields[index].trim().split(/\s+/).filter(Boolean)
    return {
      legal: fields[0].startsWith('1'),
      over: fields[0].endsWith('1 '),
      drawReason: text(1),
      legalBefore: list(4),
      legalAfter: list(5),
      san: text(8),
    }
  }
}

// Plays one game from `startText` of `type`; `players` is [white, black],
// each { engine, limits }. Returns the game's record; throws a GameFault
// (with the moves so far) on any fault.
async function playGame({ type, startText, players, rules, maxPlies }) {
  const moves = []
  const sans = []
  let lastGo = ''
  const where = () => `position ${startText === 'startpos' ? startText : 'fen ' + startText}` +
    `${moves.length ? ' moves ' + moves.join(' ') : ''}`
  try {
    for (const { engine } of players) await engine.sendCmd(`ucinewgame board ${type}`)
    await rules.sendCmd(`ucinewgame board ${type}`)
    for (let ply = 0; ply < maxPlies; ply++) {
      const mover = ply % 2
      const { engine, limits } = players[mover]
      await engine.position(startText, moves)
      lastGo = `then: go ${Object.entries(limits).map(([key, value]) => `${key} ${value}`).join(' ')}`
      const answer = await engine.search(limits)
      const verdict = await rules.check(answer.bestmove, startText, moves)
      // Nothing belongs on standard error during a game: a diagnostic or a
      // sanitizer's report there is a fault.
      for (const program of [engine, rules]) {
        if (program.stderrTail !== '') {
          throw new GameFault(`${program.label} wrote on standard error: ${program.stderrTail.trim()}`)
        }
      }
      if (answer.bestmove === '(none)') {
        throw new GameFault(`${engine.label} found no move, but the rules service lists ${verdict.legalBefore.join(' ')}`)
      }
      checkInfo(engine, answer, limits)
      if (!verdict.legal) {
        throw new GameFault(`${engine.label} played the illegal move ${answer.bestmove}; legal: ${verdict.legalBefore.join(' ')}`)
      }
      if (answer.ponder !== '(none)' && !verdict.legalAfter.includes(answer.ponder)) {
        throw new GameFault(`${engine.label} named the illegal ponder move ${answer.ponder} after ${answer.bestmove}`)
      }
      moves.push(answer.bestmove)
      sans.push(verdict.san)
      if (verdict.over) {
        const how = verdict.legalAfter.length === 0 ? 'no legal reply' : 'rescue'
        return { moves, sans, result: mover === 0 ? '1-0' : '0-1', reason: `${how} after ${verdict.san}` }
      }
      if (verdict.drawReason !== '') {
        return { moves, sans, result: '1/2-1/2', reason: `draw: ${verdict.drawReason.trim()}` }
      }
    }
    return { moves, sans, result: '*', reason: `move cap of ${maxPlies} plies` }
  } catch (error) {
    if (error instanceof GameFault) {
      error.detail = [error.detail, `to reproduce: ucinewgame board ${type}`, where(), lastGo].filter(Boolean).join('\n')
    }
    throw error
  }
}

// A searched move must come with "info" lines whose last one reached the
// asked depth and starts its line with the move played. A random opening
// move or a book move comes without them.
function checkInfo(engine, answer, limits) {
  if (answer.info.length === 0) return
  const lines = answer.info.filter(info => info.pv)
  const last = lines[lines.length - 1]
  if (!last || last.score === undefined) {
    throw new GameFault(`${engine.label}: no "info ... score ... pv" line before "bestmove ${answer.bestmove}"`,
      answer.info.map(info => info.line).join('\n'))
  }
  if (limits.depth !== undefined && last.depth !== limits.depth) {
    throw new GameFault(`${engine.label}: last "info" line has depth ${last.depth}, asked for ${limits.depth}`, last.line)
  }
  if (last.pv[0] !== answer.bestmove) {
    throw new GameFault(`${engine.label}: "bestmove ${answer.bestmove}" is not the first move of the last pv`, last.line)
  }
}

// Starts `count` engines and the rules service from their commands.
async function startPrograms({ engineCommand, rulesCommand, count, waitSeconds, options }) {
  const engines = []
  const rules = new RulesService(rulesCommand, { label: 'rules service', waitSeconds })
  try {
    await rules.init()
    for (let i = 0; i < count; i++) {
      const engine = new UciEngine(engineCommand, { label: `engine ${i + 1}`, waitSeconds })
      engines.push(engine)
      await engine.init()
      for (const [name, value] of Object.entries(options)) await engine.setoption(name, value)
    }
  } catch (error) {
    for (const program of [rules, ...engines]) program.kill()
    throw error
  }
  return { engines, rules }
}

async function stopPrograms({ engines, rules }) {
  for (const program of [...engines, rules]) {
    try {
      await program.quit()
    } catch (error) {
      program.kill()
    }
  }
}

// Reads "--name value" pairs over the defaults; an environment variable
// named in `fromEnv` supplies a value that no argument gives.
function readArguments(argv, defaults, fromEnv = {}) {
  const settings = { ...defaults }
  for (const [key, variable] of Object.entries(fromEnv)) {
    if (process.env[variable]) settings[key] = process.env[variable]
  }
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '')
    if (!argv[i].startsWith('--') || !(key in defaults) || i + 1 >= argv.length) {
      throw new GameFault(`unknown or incomplete argument "${argv[i]}"; known: ${Object.keys(defaults).map(k => '--' + k).join(' ')}`)
    }
    settings[key] = typeof defaults[key] === 'number' ? Number(argv[++i]) : argv[++i]
  }
  return settings
}

module.exports = {
  GAME_TYPES,
  START_POSITIONS,
  GameFault,
  UciEngine,
  RulesService,
  playGame,
  startPrograms,
  stopPrograms,
  readArguments,
}
