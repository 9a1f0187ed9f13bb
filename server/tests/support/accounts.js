'use strict';
// Making accounts and signed-in clients for tests.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { HttpClient, GameSocket } = require('./client.js');

let made = 0;

// A name no other test of this run uses: 3-12 characters of a-z 0-9.
function uniqueName(prefix = 'p') {
  made += 1;
  return `${prefix}${(process.pid % 1296).toString(36)}${made.toString(36)}`.slice(0, 12);
}

function newAccount(prefix) {
  const name = uniqueName(prefix);
  return { name, email: `${name}@example.test`, password: `pw-${name}-long-enough` };
}

async function register(server, account) {
  const reply = await new HttpClient(server).post('/api/register',
    { email: account.email, name: account.name, password: account.password });
  assert.equal(reply.status, 200, `register ${account.name}: ${reply.status} ${reply.text}`);
  return reply;
}

// Logs in and returns the client (holding the session cookie) with its token.
async function login(server, account, identifier = account.name) {
  const client = new HttpClient(server);
  const reply = await client.post('/api/login', { identifier, password: account.password });
  assert.equal(reply.status, 200, `login ${identifier}: ${reply.status} ${reply.text}`);
  client.sessionToken = reply.body.token;
  client.user = reply.body.user;
  return client;
}

async function signUp(server, prefix) {
  const account = newAccount(prefix);
  await register(server, account);
  const client = await login(server, account);
  return { account, client, token: client.sessionToken, user: client.user };
}

// A client that authenticates by bearer token only, as the desktop program does.
function bearerClient(server, token) {
  return new HttpClient(server, { token });
}

// Opens a socket with the token in the query, sends join and waits for
// joined and, briefly, for the block lists that follow it, so that later
// lists are answers to what the test does.
async function joinLobby(server, token) {
  const socket = await GameSocket.open(server, { token });
  socket.send({ type: 'join' });
  socket.joined = await socket.next('joined');
  await socket.arrived('blocked_by', { timeoutMs: 2000 });
  return socket;
}

// Makes the account staff as an operator would: `zorvan-server admin grant`
// in a process of its own, on the server's data folder and database.
function grantStaff(server, name, role) {
  const at = server.args.indexOf('--db');
  const db = at >= 0 ? ['--db', server.args[at + 1]] : [];
  const result = spawnSync(server.commandLine[0], ['admin', 'grant', name, role, '--data', server.dataDir, ...db],
    { encoding: 'utf8' });
  assert.equal(result.status, 0, `admin grant ${name} ${role}: ${result.stderr}`);
}

module.exports = { uniqueName, newAccount, register, login, signUp, bearerClient, joinLobby, grantStaff };
