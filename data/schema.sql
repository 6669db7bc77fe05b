-- The office database as delivered: every table the programs use, in the column order they rely
-- on (programs address many columns by position), and nothing else but indexes.
--
-- Declared types name the column kinds for the database layer:
--   INTEGER PRIMARY KEY AUTOINCREMENT  auto-numbered id (never 0, never reused)
--   TEXT DEFAULT ''                    short text
--   LONGTEXT DEFAULT ''                long text (letters, templates, contents headings)
--   INTEGER DEFAULT 0                  integer
--   DATE                               date, stored as YYYY-MM-DD
--   DATETIME                           date and time, stored as YYYY-MM-DD HH:MM:SS
-- Amounts, page counts and day counts are decimal text, as the programs write them.

-- Settings: one row per t_id ("zcdw" office identity, "qkcs" journal parameters, "fwqsz" mail server).
CREATE TABLE t_regist (
  t_id TEXT DEFAULT '',
  t_dw TEXT DEFAULT '',
  t_yb TEXT DEFAULT '',
  t_txdz TEXT DEFAULT '',
  t_dh TEXT DEFAULT '',
  t_dzyj TEXT DEFAULT '',
  t_wz TEXT DEFAULT '',
  t_gly TEXT DEFAULT '',
  t_dlkl TEXT DEFAULT '',
  t_qq TEXT DEFAULT '',
  t_sn TEXT DEFAULT ''
);
CREATE UNIQUE INDEX ix_regist_id ON t_regist (t_id);

-- Operators who may log in. Names are not unique.
CREATE TABLE t_caozuozhe (
  t_bianhao INTEGER PRIMARY KEY AUTOINCREMENT,
  t_xingming TEXT DEFAULT '',
  t_zhiwei TEXT DEFAULT '',
  t_quanxian TEXT DEFAULT '',
  t_kouling TEXT DEFAULT '',
  t_zhuangtai TEXT DEFAULT ''
);
CREATE INDEX ix_caozuozhe_name ON t_caozuozhe (t_xingming);

-- Usage log, append-only; pruned by time at each login.
CREATE TABLE t_syjl (
  r_id INTEGER PRIMARY KEY AUTOINCREMENT,
  r_sj DATETIME,
  r_czz TEXT DEFAULT '',
  r_sf TEXT DEFAULT '',
  r_cz TEXT DEFAULT ''
);
CREATE INDEX ix_syjl_time ON t_syjl (r_sj);
-- The log's length, which the history shows: SQLite counts a table's rows in its narrowest index,
-- and the entries of an index on a constant are the narrowest (a fraction of the time index's pages).
CREATE INDEX ix_syjl_count ON t_syjl ((0));

-- Experts (reviewers).
CREATE TABLE t_zhuanjia (
  p_bianhao INTEGER PRIMARY KEY AUTOINCREMENT,
  p_xingming TEXT DEFAULT '',
  p_xingbie TEXT DEFAULT '',
  p_shengri TEXT DEFAULT '',
  p_hangye TEXT DEFAULT '',
  p_zhuanye TEXT DEFAULT '',
  p_youbian TEXT DEFAULT '',
  p_dizhi TEXT DEFAULT '',
  p_danwei TEXT DEFAULT '',
  p_zhiwu TEXT DEFAULT '',
  p_zhicheng TEXT DEFAULT '',
  p_dianhua TEXT DEFAULT '',
  p_qq TEXT DEFAULT '',
  p_youxiang TEXT DEFAULT '',
  p_beizhu TEXT DEFAULT ''
);

-- Manuscripts, one row per manuscript number. a_date is written by no program: it takes the row's
-- creation time so that an author's rows come back in the order they were registered.
CREATE TABLE t_gjxx (
  a_id INTEGER PRIMARY KEY AUTOINCREMENT,
  a_bianhao TEXT DEFAULT '',
  a_riqi DATE,
  a_yeshu TEXT DEFAULT '',
  a_leibie TEXT DEFAULT '',
  a_biaoti TEXT DEFAULT '',
  a_jijin TEXT DEFAULT '',
  a_diyizuozhe TEXT DEFAULT '',
  a_hangye TEXT DEFAULT '',
  a_danwei TEXT DEFAULT '',
  a_lianxiren TEXT DEFAULT '',
  a_youbian TEXT DEFAULT '',
  a_dizhi TEXT DEFAULT '',
  a_danwei2 TEXT DEFAULT '',
  a_dianhua TEXT DEFAULT '',
  a_qq TEXT DEFAULT '',
  a_youxiang TEXT DEFAULT '',
  a_hezuozhe TEXT DEFAULT '',
  a_tushu INTEGER DEFAULT 0,
  a_zhuangtai TEXT DEFAULT '',
  a_beizhu TEXT DEFAULT '',
  a_jiluren TEXT DEFAULT '',
  a_xiudingren TEXT DEFAULT '',
  a_xiudingriqi DATE,
  a_zzdm TEXT DEFAULT '',
  a_date DATETIME DEFAULT (datetime('now', 'localtime'))
);
CREATE UNIQUE INDEX ix_gjxx_number ON t_gjxx (a_bianhao);
-- The registration sheet looks up an author's earlier rows, newest last.
CREATE INDEX ix_gjxx_author ON t_gjxx (a_diyizuozhe, a_date);
-- Maintenance deletes by date received.
CREATE INDEX ix_gjxx_received ON t_gjxx (a_riqi);
-- The fee program reads the numbers, first authors and statuses of one year's manuscripts, or of
-- the manuscripts published in one year's issues, from these two indexes alone.
CREATE INDEX ix_gjxx_year ON t_gjxx (a_bianhao, a_diyizuozhe, a_zhuangtai);
CREATE INDEX ix_gjxx_published ON t_gjxx (a_zhuangtai, a_bianhao, a_diyizuozhe);
-- The console's author list: contact persons and their units.
CREATE INDEX ix_gjxx_contact ON t_gjxx (a_lianxiren, a_danwei2);

-- Journal columns (manuscript categories) and authors' industries.
CREATE TABLE t_lanmu (
  lmid INTEGER PRIMARY KEY AUTOINCREMENT,
  lmmc TEXT DEFAULT ''
);
CREATE UNIQUE INDEX ix_lanmu_name ON t_lanmu (lmmc);

CREATE TABLE t_hangye (
  hyid INTEGER PRIMARY KEY AUTOINCREMENT,
  hymc TEXT DEFAULT ''
);
CREATE UNIQUE INDEX ix_hangye_name ON t_hangye (hymc);

-- Letter templates: exactly one row, one column per letter kind, in the template window's order.
CREATE TABLE t_xjys (
  sghz LONGTEXT DEFAULT '',
  qstz LONGTEXT DEFAULT '',
  xgtz LONGTEXT DEFAULT '',
  lytz LONGTEXT DEFAULT '',
  fbtz LONGTEXT DEFAULT '',
  tgtz LONGTEXT DEFAULT ''
);

-- Fee records: one per manuscript number and fee kind.
CREATE TABLE t_fyjl (
  fyid INTEGER PRIMARY KEY AUTOINCREMENT,
  shouzhi TEXT DEFAULT '',
  riqi DATE,
  gjbh TEXT DEFAULT '',
  dw TEXT DEFAULT '',
  zz TEXT DEFAULT '',
  fylb TEXT DEFAULT '',
  sl TEXT DEFAULT '',
  jbr TEXT DEFAULT '',
  bz TEXT DEFAULT ''
);
-- A manuscript's record of a fee kind (the save), and the amounts the statistics add up by number.
CREATE INDEX ix_fyjl_amounts ON t_fyjl (gjbh, fylb, shouzhi, sl);
CREATE INDEX ix_fyjl_date ON t_fyjl (riqi);
-- The fee query counts the income or expense records of a year or of an author from this index.
CREATE INDEX ix_fyjl_kind ON t_fyjl (shouzhi, riqi, zz);

-- Fee handlers' names.
CREATE TABLE t_jbr (
  jbrid INTEGER PRIMARY KEY AUTOINCREMENT,
  pnm TEXT DEFAULT ''
);
CREATE UNIQUE INDEX ix_jbr_name ON t_jbr (pnm);

-- Sent letters: one row per letter e-mailed or confirmed as posted.
CREATE TABLE t_fxjl (
  mid INTEGER PRIMARY KEY AUTOINCREMENT,
  mrq DATETIME,
  recipient TEXT DEFAULT '',
  letter_kind_text TEXT DEFAULT '',
  letter_text LONGTEXT DEFAULT '',
  replier TEXT DEFAULT '',
  reply_method TEXT DEFAULT ''
);
-- The log is listed and paged by date.
CREATE INDEX ix_fxjl_date ON t_fxjl (mrq);

-- Issues by issue code (year and number of the issue), with their contents headings joined by ";".
CREATE TABLE t_kqlmlb (
  kqbh TEXT DEFAULT '',
  kqlm LONGTEXT DEFAULT ''
);
CREATE UNIQUE INDEX ix_kqlmlb_code ON t_kqlmlb (kqbh);

-- Review records of the review tools: which expert got which manuscript when, and what came back.
CREATE TABLE t_sgjl (
  sgid INTEGER PRIMARY KEY AUTOINCREMENT,
  t_gjbh TEXT DEFAULT '',
  t_zjbh INTEGER DEFAULT 0,
  t_zjxm TEXT DEFAULT '',
  t_songshenriqi DATE,
  t_huishenriqi DATE,
  t_jielun TEXT DEFAULT '',
  t_yijian LONGTEXT DEFAULT ''
);
CREATE INDEX ix_sgjl_number ON t_sgjl (t_gjbh);
CREATE INDEX ix_sgjl_sent ON t_sgjl (t_songshenriqi);

-- Messages of the office's LAN messaging program.
CREATE TABLE t_ltjl (
  ltid INTEGER PRIMARY KEY AUTOINCREMENT,
  crq DATE,
  fxr TEXT DEFAULT '',
  jsr TEXT DEFAULT '',
  nr LONGTEXT DEFAULT ''
);
CREATE INDEX ix_ltjl_date ON t_ltjl (crq);
