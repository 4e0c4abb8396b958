-- Karvex-Tool: the tables of an empty database (MariaDB / MySQL).
-- Every statement may run again on an existing database (IF NOT EXISTS).
-- Texts are utf8mb4; texts the program keeps in the ANSI code page (mail template subjects
-- and bodies, logged mail bodies) are binary columns, so their bytes are stored as sent.
-- Columns the program leaves out of an INSERT have the defaults it relies on.
-- Names that must be unique compare accent- and symbol-sensitive but without regard to letter
-- case (utf8mb4_uca1400_as_ci); logins and template file names compare exactly (utf8mb4_nopad_bin).
-- What must not be stored twice is held by a unique key (uq_...), also when two workstations
-- write at once, on one server or on two nodes of a cluster.
-- A database created with older definitions is brought to these by the program's database update.

CREATE TABLE IF NOT EXISTS standorte (
  id                INT NOT NULL AUTO_INCREMENT,
  systemid          VARCHAR(12) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,
  standort          VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  std               INT NOT NULL DEFAULT 0,
  email             VARCHAR(255) NULL,
  inbox_mailaddr    VARCHAR(255) NULL,
  kontroll_mailaddr VARCHAR(255) NULL,
  mailcount         INT NOT NULL DEFAULT 0,
  lastuser          INT NULL,
  lastupdate        DATETIME NULL,
  PRIMARY KEY (id),
  KEY idx_standorte_systemid (systemid),
  UNIQUE KEY uq_standorte_systemid_standort (systemid, standort)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS users (
  id         INT NOT NULL AUTO_INCREMENT,
  locid      INT NULL,
  login      VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NULL,
  vorname    VARCHAR(100) NULL,
  nachname   VARCHAR(100) NULL,
  email      VARCHAR(255) NULL,
  passwrd    VARCHAR(512) NULL,
  area_id    INT NULL DEFAULT 0,
  group_id   INT NULL DEFAULT 0,
  account    INT NULL DEFAULT -1,
  disact     INT NULL DEFAULT 0,
  lastlogin  DATETIME NULL,
  ulanguage  VARCHAR(10) NULL,
  radmin     INT NOT NULL DEFAULT 0,
  ruserm     INT NOT NULL DEFAULT 0,
  rstamm     INT NOT NULL DEFAULT 0,
  rfrmdsgn   INT NOT NULL DEFAULT 0,
  rconstrv   INT NOT NULL DEFAULT 0,
  rconstre   INT NOT NULL DEFAULT 0,
  rauditv    INT NOT NULL DEFAULT 0,
  raudite    INT NOT NULL DEFAULT 0,
  rinbox     INT NOT NULL DEFAULT 0,
  rrepv      INT NOT NULL DEFAULT 0,
  rrepe      INT NOT NULL DEFAULT 0,
  remptyd    INT NOT NULL DEFAULT 0,
  rpartsv    INT NOT NULL DEFAULT 0,
  rpartse    INT NOT NULL DEFAULT 0,
  rmailtempl INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_users_locid (locid),
  KEY idx_users_login (login),
  KEY idx_users_group_id (group_id),
  KEY idx_users_area_id (area_id),
  UNIQUE KEY uq_users_locid_login (locid, login)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS `groups` (
  id         INT NOT NULL AUTO_INCREMENT,
  locid      INT NULL,
  name       VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  gadmin     INT NOT NULL DEFAULT 0,
  guserm     INT NOT NULL DEFAULT 0,
  gstamm     INT NOT NULL DEFAULT 0,
  gfrmdsgn   INT NOT NULL DEFAULT 0,
  gconstrv   INT NOT NULL DEFAULT 0,
  gconstre   INT NOT NULL DEFAULT 0,
  gauditv    INT NOT NULL DEFAULT 0,
  gaudite    INT NOT NULL DEFAULT 0,
  ginbox     INT NOT NULL DEFAULT 0,
  grepv      INT NOT NULL DEFAULT 0,
  grepe      INT NOT NULL DEFAULT 0,
  gemptyd    INT NOT NULL DEFAULT 0,
  gpartsv    INT NOT NULL DEFAULT 0,
  gpartse    INT NOT NULL DEFAULT 0,
  gmailtempl INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_groups_locid (locid),
  UNIQUE KEY uq_groups_locid_name (locid, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS areas (
  id    INT NOT NULL AUTO_INCREMENT,
  locid INT NULL,
  name  VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  PRIMARY KEY (id),
  KEY idx_areas_locid (locid),
  UNIQUE KEY uq_areas_locid_name (locid, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS experts (
  id        INT NOT NULL AUTO_INCREMENT,
  user_id   INT NULL,
  ex_active INT NOT NULL DEFAULT 0,
  datum     DATETIME NULL,
  PRIMARY KEY (id),
  KEY idx_experts_user_id (user_id),
  UNIQUE KEY uq_experts_user_id (user_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS schulungen (
  id            INT NOT NULL AUTO_INCREMENT,
  expert_id     INT NULL,
  name          VARCHAR(255) NULL,
  sdatum        DATE NULL,
  expired       DATE NULL,
  cancelexpired INT NOT NULL DEFAULT -1,
  confirm       INT NOT NULL DEFAULT -1,
  fanlage       LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY idx_schulungen_expert_id (expert_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS usersets (
  id       INT NOT NULL AUTO_INCREMENT,
  users_id INT NOT NULL,
  dbg      INT NOT NULL,
  idx      INT NULL DEFAULT 0,
  src      INT NULL DEFAULT 0,
  srt      INT NULL DEFAULT 0,
  srto     INT NULL DEFAULT 0,
  flt      INT NULL DEFAULT 0,
  PRIMARY KEY (id),
  UNIQUE KEY uq_usersets_user_grid (users_id, dbg)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS anlagen (
  id          INT NOT NULL AUTO_INCREMENT,
  locid       INT NULL,
  bezeichnung VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  asystem     VARCHAR(255) NULL,
  prefix      VARCHAR(50) NULL,
  firstrow    INT NULL,
  lastrow     INT NULL,
  gaprow      INT NULL,
  firstbay    INT NULL,
  lastbay     INT NULL,
  incbay      INT NULL,
  gapbay      INT NULL,
  bins        INT NULL,
  highlevel   INT NULL,
  hu_date     DATETIME NULL,
  hu_lastdate DATETIME NULL,
  description LONGBLOB NULL,
  plaintext   MEDIUMTEXT NULL,
  PRIMARY KEY (id),
  KEY idx_anlagen_locid (locid),
  UNIQUE KEY uq_anlagen_locid_bezeichnung (locid, bezeichnung)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS anlagenrows (
  id          INT NOT NULL AUTO_INCREMENT,
  anlagen_id  INT NULL,
  rowname     INT NULL,
  rowfirstbay INT NULL,
  rowlastbay  INT NULL,
  rowbincount INT NULL,
  PRIMARY KEY (id),
  KEY idx_anlagenrows_anlagen_id (anlagen_id),
  UNIQUE KEY uq_anlagenrows_anlagen_rowname (anlagen_id, rowname)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS kontrollen (
  id        INT NOT NULL AUTO_INCREMENT,
  locid     INT NULL,
  start     DATETIME NULL,
  datum     DATETIME NULL,
  typ       INT NULL DEFAULT 0,
  status    INT NULL DEFAULT 0,
  osva      INT NULL DEFAULT 0,
  firma     VARCHAR(255) NULL,
  firmam    TEXT NULL,
  hu        INT NULL DEFAULT 0,
  huneu     DATETIME NULL,
  anmerkung LONGBLOB NULL,
  plaintext MEDIUMTEXT NULL,
  fanlage   LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY idx_kontrollen_locid (locid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS kontrollanlagen (
  id          INT NOT NULL AUTO_INCREMENT,
  kontroll_id INT NULL,
  anlage_id   INT NULL,
  hu_date     DATETIME NULL,
  hu_lastdate DATETIME NULL,
  PRIMARY KEY (id),
  KEY idx_kontrollanlagen_kontroll_id (kontroll_id),
  KEY idx_kontrollanlagen_anlage_id (anlage_id),
  UNIQUE KEY uq_kontrollanlagen_kontroll_anlage (kontroll_id, anlage_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS kontrollusers (
  id          INT NOT NULL AUTO_INCREMENT,
  kontroll_id INT NULL,
  users_id    INT NULL,
  expert      INT NULL DEFAULT 0,
  validity    INT NULL DEFAULT 0,
  datum       DATETIME NULL,
  PRIMARY KEY (id),
  KEY idx_kontrollusers_kontroll_id (kontroll_id),
  KEY idx_kontrollusers_users_id (users_id),
  UNIQUE KEY uq_kontrollusers_kontroll_user (kontroll_id, users_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS inbox (
  id              INT NOT NULL AUTO_INCREMENT,
  locid           INT NULL,
  anlage_id       INT NULL,
  row_id          INT NULL,
  bay_index       INT NULL,
  level           VARCHAR(10) NULL,
  position        VARCHAR(1024) NULL,
  bins            TEXT NULL,
  bincount        INT NULL DEFAULT 0,
  group_id        INT NULL,
  bauteil_id      INT NULL,
  partbezeichnung VARCHAR(255) NULL,
  ticket          VARCHAR(100) NULL,
  risiko          INT NULL,
  emptying        INT NULL DEFAULT 0,
  beschreibung    LONGBLOB NULL,
  plaintext       MEDIUMTEXT NULL,
  picture         LONGBLOB NULL,
  kontroll_id     INT NULL,
  erstellt_date   DATETIME NULL,
  erstellt_user   INT NULL,
  laststatus_date DATETIME NULL,
  laststatus_user INT NULL,
  status          INT NOT NULL DEFAULT -1,
  del_flag        INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_inbox_locid (locid),
  KEY idx_inbox_anlage_id (anlage_id),
  KEY idx_inbox_kontroll_id (kontroll_id),
  KEY idx_inbox_bauteil_id (bauteil_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS mandate (
  id              INT NOT NULL AUTO_INCREMENT,
  locid           INT NULL,
  anlage_id       INT NULL,
  row_id          INT NULL,
  bay_index       INT NULL,
  level           VARCHAR(10) NULL,
  position        VARCHAR(1024) NULL,
  bins            TEXT NULL,
  bincount        INT NULL DEFAULT 0,
  group_id        INT NULL,
  bauteil_id      INT NULL,
  partbezeichnung VARCHAR(255) NULL,
  ticket          VARCHAR(100) NULL,
  beschreibung    LONGBLOB NULL,
  plaintext       MEDIUMTEXT NULL,
  picture         LONGBLOB NULL,
  risiko          INT NULL,
  emptying        INT NULL DEFAULT 0,
  kontroll_id     INT NULL,
  erstellt_date   DATETIME NULL,
  erstellt_user   INT NULL,
  laststatus_date DATETIME NULL,
  laststatus_user INT NULL,
  vlist           INT NULL DEFAULT 0,
  status          INT NULL DEFAULT 0,
  repdone         INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_mandate_locid (locid),
  KEY idx_mandate_anlage_id (anlage_id),
  KEY idx_mandate_kontroll_id (kontroll_id),
  KEY idx_mandate_bauteil_status (bauteil_id, status)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS mandatparts (
  id       INT NOT NULL AUTO_INCREMENT,
  mandat_id INT NULL,
  part_id  INT NULL,
  menge    INT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_mandatparts_mandat_id (mandat_id),
  KEY idx_mandatparts_part_id (part_id),
  UNIQUE KEY uq_mandatparts_mandat_part (mandat_id, part_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS statuslisten (
  id            INT NOT NULL AUTO_INCREMENT,
  locid         INT NULL,
  typ           INT NULL DEFAULT 0,
  status        INT NULL DEFAULT 0,
  erstellt_date DATETIME NULL,
  update_date   DATETIME NULL,
  update_user   INT NULL,
  -- 1 while the list is open, NULL once reported: the key holds one open list per site and type.
  open_flag     TINYINT AS (CASE WHEN status = 0 THEN 1 END) STORED,
  PRIMARY KEY (id),
  KEY idx_statuslisten_locid (locid),
  UNIQUE KEY uq_statuslisten_open (locid, typ, open_flag)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS statuslistentry (
  id            INT NOT NULL AUTO_INCREMENT,
  statuslist_id INT NULL,
  mandat_id     INT NULL,
  status        INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_statuslistentry_statuslist_id (statuslist_id),
  KEY idx_statuslistentry_mandat_id (mandat_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS teile (
  id            INT NOT NULL AUTO_INCREMENT,
  locid         INT NULL,
  bezeichnung   VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  kurztext      VARCHAR(255) NULL,
  hersteller_nr VARCHAR(100) NULL,
  lagerort      VARCHAR(255) NULL,
  info          TEXT NULL,
  bestand       INT NULL DEFAULT 0,
  lieferant_id  INT NULL,
  partgroup     INT NULL,
  expert        INT NULL DEFAULT 0,
  public        INT NULL DEFAULT 0,
  image         LONGBLOB NULL,
  PRIMARY KEY (id),
  KEY idx_teile_locid (locid),
  KEY idx_teile_lieferant_id (lieferant_id),
  KEY idx_teile_partgroup (partgroup),
  UNIQUE KEY uq_teile_locid_bezeichnung (locid, bezeichnung)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS teilegroups (
  id          INT NOT NULL AUTO_INCREMENT,
  locid       INT NULL,
  bezeichnung VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  PRIMARY KEY (id),
  KEY idx_teilegroups_locid (locid),
  UNIQUE KEY uq_teilegroups_locid_bezeichnung (locid, bezeichnung)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS lieferanten (
  id      INT NOT NULL AUTO_INCREMENT,
  locid   INT NULL,
  name    VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  adresse TEXT NULL,
  telefon VARCHAR(100) NULL,
  mail    VARCHAR(255) NULL,
  partner VARCHAR(255) NULL,
  PRIMARY KEY (id),
  KEY idx_lieferanten_locid (locid),
  UNIQUE KEY uq_lieferanten_locid_name (locid, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS templates (
  id       INT NOT NULL AUTO_INCREMENT,
  locid    INT NULL,
  hgroup   INT NULL,
  ugroup   INT NULL,
  template VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin NULL,
  public   INT NULL DEFAULT 0,
  std      INT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_templates_locid (locid),
  UNIQUE KEY uq_templates_locid_kind_template (locid, hgroup, ugroup, template)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS mailtemplates (
  id          INT NOT NULL AUTO_INCREMENT,
  locid       INT NULL,
  hgroup      INT NULL,
  bezeichnung VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_as_ci NULL,
  subject     VARBINARY(1000) NULL,
  body        LONGBLOB NULL,
  public      INT NULL DEFAULT 0,
  std         INT NULL DEFAULT 0,
  last_update DATETIME NULL,
  last_user   INT NULL,
  PRIMARY KEY (id),
  KEY idx_mailtemplates_locid (locid),
  -- A name is unique per site and mail code.
  UNIQUE KEY uq_mailtemplates_locid_bezeichnung (locid, hgroup, bezeichnung)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

-- id is the site's own mail number, so the key is the pair.
CREATE TABLE IF NOT EXISTS maillog (
  id             INT NOT NULL,
  locid          INT NOT NULL,
  func           INT NULL,
  sqlid          INT NULL,
  context        VARCHAR(255) NULL,
  subject        TEXT NULL,
  mail           LONGBLOB NULL,
  mailadresse    TEXT NULL,
  username       VARCHAR(255) NULL,
  usergroup      VARCHAR(255) NULL,
  tool           VARCHAR(255) NULL,
  files_attached TEXT NULL,
  senddate       DATE NULL,
  sendtime       TIME NULL,
  PRIMARY KEY (locid, id),
  KEY idx_maillog_senddate (senddate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS appversion (
  id         INT NOT NULL AUTO_INCREMENT,
  appversion VARCHAR(50) NULL,
  dbversion  VARCHAR(50) NULL,
  lastuser   INT NULL,
  lastupdate DATETIME NULL,
  dbupdate   MEDIUMTEXT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS dbversion (
  id      INT NOT NULL AUTO_INCREMENT,
  version VARCHAR(50) NOT NULL,
  moddate DATETIME NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE utf8mb4_unicode_ci;

INSERT INTO dbversion (version)
  SELECT '1.0.0' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM dbversion);
