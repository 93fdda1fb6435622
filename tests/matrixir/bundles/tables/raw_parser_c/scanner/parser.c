/* Sparse external scanner token numbers and a table of the tokens each state accepts, where
   entries not named, row 0 included, are false. */
enum ts_external_scanner_symbol_identifiers {
  ts_external_token_string = 0,
  ts_external_token__heredoc = 3,
};

static const bool ts_external_scanner_states[4][EXTERNAL_TOKEN_COUNT] = {
  [1] = {
    [ts_external_token_string] = true,
    [ts_external_token__heredoc] = true,
  },
  [2] = {
    [2] = true,
    [ts_external_token_unknown] = true,
  },
  [3] = {
    [ts_external_token_string] = false,
  },
};
